/*
 * Loads the whole file into memory and lets libpng's simplified API decode it straight into a
 * QImage's pixels; a failure at any step gives a null image.
 */
#include "desktop/PngFile.h"

#include <QFile>

#include <png.h>

QImage readPng(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), size_t(data.size())))
        return {};
    // Must be read before the format is overwritten below, since both output formats carry the
    // alpha flag.
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // QImage's 32-bit pixels are 0xAARRGGBB words; opaque pictures get alpha 255, as RGB32 wants.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage picture(int(png.width), int(png.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull()) {
        // Leaving before the finishing read, which releases libpng's state itself, means freeing
        // it here.
        png_image_free(&png);
        return {};
    }
    if (!png_image_finish_read(&png, nullptr, picture.bits(), int(picture.bytesPerLine()), nullptr))
        return {};
    return picture;
}
