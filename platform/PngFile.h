// Reads the program's own PNG pictures with Qt's built-in reader only: asked to find out what a
// file holds, Qt loads every image-format plugin on the system first.
#pragma once

#include <QImage>
#include <QString>

QImage readPng(const QString &fileName);
