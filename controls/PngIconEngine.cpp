/*
 * Serves an icon from a list of PNG files sorted by width. Adding a file stores its name and size;
 * each request for a picture picks the best file, reads it from disk again and shrinks it if
 * needed. Painting goes through the same path, with the screen's pixel ratio applied.
 */
#include "controls/PngIconEngine.h"

#include "desktop/PngFile.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

void PngIconEngine::addFile(const QString &fileName, const QSize &size, QIcon::Mode, QIcon::State)
{
    QSize given = size;
    if (!given.isValid())
        given = readPng(fileName).size();
    // A file whose size cannot be learned is left out, so the stored sizes are valid.
    if (!given.isValid())
        return;
    auto at = m_files.begin();
    while (at != m_files.end() && at->size.width() < given.width())
        ++at;
    m_files.insert(at, {fileName, given});
}

// The pointer leads into m_files and holds only until the next addFile().
const PngIconEngine::File *PngIconEngine::best(const QSize &size) const
{
    // m_files is kept in order of width.
    for (const File &f : m_files) {
        if (f.size.width() >= size.width() && f.size.height() >= size.height())
            return &f;
    }
    return m_files.isEmpty() ? nullptr : &m_files.last();
}

QSize PngIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    const File *f = best(size);
    if (!f)
        return {};
    // Pictures are never enlarged: with 48x48 the biggest, a request for 64x64 gets 48x48.
    if (f->size.width() <= size.width() && f->size.height() <= size.height())
        return f->size;
    return f->size.scaled(size, Qt::KeepAspectRatio);
}

QPixmap PngIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    const File *f = best(size);
    if (!f)
        return {};
    QImage image = readPng(f->name);
    const QSize wanted = actualSize(size, mode, state);
    if (!image.isNull() && image.size() != wanted)
        image = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(std::move(image));
}

void PngIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Asks in device pixels: a 16x16 rectangle at ratio 2 needs a 32x32 picture, which is then
    // centred at its logical size of 16x16.
    QPixmap picture = pixmap(rect.size() * dpr, mode, state);
    picture.setDevicePixelRatio(dpr);
    const QSize shown = picture.size() / dpr;
    painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                                      (rect.height() - shown.height()) / 2),
                              shown),
                        picture);
}

QList<QSize> PngIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (const File &f : m_files)
        sizes.append(f.size);
    return sizes;
}

QIconEngine *PngIconEngine::clone() const
{
    return new PngIconEngine(*this);
}

QString PngIconEngine::key() const
{
    return QStringLiteral("PngIconEngine");
}
