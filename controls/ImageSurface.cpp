// A drawing surface that keeps its pixels in an image, for a widget to show as they are.
#include "controls/ImageSurface.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <utility>
#include <cstdlib>

ImageSurface::ImageSurface(const QSize &size, const QFont &font)
    : m_image(size, QImage::Format_ARGB32_Premultiplied), m_font(font)
{
    m_font.setStyleStrategy(QFont::NoAntialias);
    m_image.fill(Qt::transparent);
    // Builds the first footprint: m_penWidth is already 1, but the empty footprint gets past the
    // early return in setPenWidth().
    setPenWidth(1);
}

void ImageSurface::fill(const QColor &colour)
{
    m_image.fill(colour);
    m_drawn = m_image.rect();
}

QRect ImageSurface::takeDrawn()
{
    return std::exchange(m_drawn, QRect());
}

int ImageSurface::width() const
{
    return m_image.width();
}

int ImageSurface::height() const
{
    return m_image.height();
}

void ImageSurface::setPenColor(QColor colour)
{
    m_penColor = colour;
}

// The footprint is the disc of diameter `width` over a width × width square of pixels, placed so
// that odd widths centre on the point and even ones reach one pixel further right and down. A width
// below 1 draws as 1.
void ImageSurface::setPenWidth(int width)
{
    // An unchanged width keeps the spans already worked out.
    if (width == m_penWidth && !m_footprint.isEmpty())
        return;
    m_penWidth = width;
    const int w = std::max(width, 1);
    // The division rounds towards zero: width 3 covers offsets -1 to 1, width 4 covers -1 to 2.
    const int first = -(w - 1) / 2;
    const double centre = (w - 1) / 2.0;
    const double radius2 = w * w / 4.0;
    m_footprint.clear();
    for (int row = 0; row < w; ++row) {
        const double v = row - centre;
        int from = w, to = -1;
        for (int col = 0; col < w; ++col) {
            const double u = col - centre;
            // A pixel belongs to the disc when its centre does. For width 4 the limit is 4: a
            // corner gives 2.25 + 2.25 = 4.5 and is left out, its neighbour gives 0.25 + 2.25 =
            // 2.5 and is kept, so the top row spans columns 1 to 2 and the middle rows 0 to 3.
            if (u * u + v * v <= radius2) {
                from = std::min(from, col);
                to = std::max(to, col);
            }
        }
        if (from <= to)
            m_footprint.append({first + row, first + from, first + to});
    }
    // The right and lower side, which is the longer one for even widths; lineTo() uses it for all
    // four sides.
    m_reach = w - 1 + first;
}

QColor ImageSurface::penColor() const
{
    return m_penColor;
}

int ImageSurface::penWidth() const
{
    return m_penWidth;
}

void ImageSurface::setBrushColor(QColor colour)
{
    m_brushColor = colour;
}

void ImageSurface::moveTo(int x, int y)
{
    m_position = QPoint(x, y);
}

// Bresenham's walk from the current position, stopping before (x, y).
void ImageSurface::lineTo(int x, int y)
{
    const QPoint start = m_position;
    // Moved before the early return below, so that a line wholly outside the surface still leaves
    // the position at its end.
    m_position = QPoint(x, y);
    // 64 bits keep the test below from overflowing for coordinates near the limits of int.
    const qint64 left = std::min(start.x(), x), right = std::max(start.x(), x);
    const qint64 top = std::min(start.y(), y), bottom = std::max(start.y(), y);
    if (right + m_reach < 0 || left - m_reach >= m_image.width() || bottom + m_reach < 0
        || top - m_reach >= m_image.height())
        return;

    // The line's box, widened by the pen's reach and one spare pixel, then clipped. It may hold
    // more than was painted, but never less.
    m_drawn |= QRect(QPoint(int(left) - m_reach - 1, int(top) - m_reach - 1),
                     QPoint(int(right) + m_reach + 1, int(bottom) + m_reach + 1))
                   & m_image.rect();
    const QSize size = m_image.size();
    // bits() first gives the image its own pixels if a copy shares them, so copies taken from
    // image() keep their look.
    uchar *bits = m_image.bits();
    const qsizetype bytesPerLine = m_image.bytesPerLine();
    // The pixels are written directly, so the colour must already be in the image's premultiplied
    // form: red 255 at alpha 128 is stored as 128. Nothing is blended with what was there.
    const QRgb pixel = qPremultiply(m_penColor.rgba());
    const qint64 dx = std::abs(qint64(x) - start.x());
    const qint64 dy = -std::abs(qint64(y) - start.y());
    const int sx = start.x() < x ? 1 : -1;
    const int sy = start.y() < y ? 1 : -1;
    // From (0, 0) to (3, 1), dx is 3, dy is -1 and err starts at 2. The walk stamps (0, 0), (1, 0)
    // and (2, 1), then reaches (3, 1) and stops. A line that ends where it starts stamps nothing.
    qint64 err = dx + dy;
    int px = start.x(), py = start.y();
    while (px != x || py != y) {
        stamp(bits, bytesPerLine, px, py, pixel, size);
        const qint64 e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
    }
}

void ImageSurface::stamp(uchar *bits, qsizetype bytesPerLine, int x, int y, QRgb pixel, QSize size) const
{
    for (const Span &span : m_footprint) {
        const qint64 row = qint64(y) + span.dy;
        if (row < 0 || row >= size.height())
            continue;
        // A span wholly to the left or right of the image ends up with from greater than to, and
        // the loop does not run.
        const qint64 from = std::max<qint64>(qint64(x) + span.from, 0);
        const qint64 to = std::min<qint64>(qint64(x) + span.to, size.width() - 1);
        auto *line = reinterpret_cast<QRgb *>(bits + row * bytesPerLine);
        for (qint64 col = from; col <= to; ++col)
            line[col] = pixel;
    }
}

void ImageSurface::textOut(int x, int y, const QString &text)
{
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(m_font);
    const QFontMetrics metrics = painter.fontMetrics();
    // Source mode replaces the old pixels even when the brush is transparent; the text then needs
    // SourceOver again to lie on top of the cell.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), m_brushColor);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::black);
    // drawText() takes the baseline, so the ascent is added to make y the top of the cell.
    painter.drawText(x, y + metrics.ascent(), text);
    // Glyphs may reach a little beyond their box.
    m_drawn |= QRect(x, y, metrics.horizontalAdvance(text), metrics.height()).adjusted(-2, -2, 2, 2) & m_image.rect();
}
