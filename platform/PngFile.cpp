/*
 * Decodes a file strictly as PNG; failure gives a null image.
 */
#include "platform/PngFile.h"

#include <QImageReader>

QImage readPng(const QString &fileName)
{
    QImageReader reader(fileName, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
