// Reads the program's own PNG pictures (a file or a resource) with libpng: Qt's image reader,
// even told the format, first looks through the metadata of every image-format plugin on the
// system, a millisecond and more at start; asked to find out what a file holds, it loads them
// all. A picture that cannot be read comes back null.
#pragma once

#include <QImage>
#include <QString>

QImage readPng(const QString &fileName);
