// A drawing surface that keeps its pixels in an image, for a widget to show as they are.
#pragma once

#include "controls/DrawingSurface.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>

// Lines are not anti-aliased: every point a line steps through is stamped with the pen's round
// footprint, so the same line drawn again with the same pen covers exactly the same pixels, and
// drawing it in another colour replaces it completely. Text is black and not anti-aliased.
class ImageSurface : public DrawingSurface
{
public:
    // A surface of `size` pixels, all transparent, writing text in `font`.
    ImageSurface(const QSize &size, const QFont &font);

    const QImage &image() const { return m_image; }

    // Sets every pixel to `colour` (Qt::transparent clears the surface). Leaves pen and brush.
    void fill(const QColor &colour);

    // The pixels drawn since the last call (a rectangle that holds them all), and starts afresh.
    QRect takeDrawn();

    int width() const override;
    int height() const override;
    void setPenColor(QColor colour) override;
    void setPenWidth(int width) override;
    QColor penColor() const override;
    int penWidth() const override;
    void setBrushColor(QColor colour) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void textOut(int x, int y, const QString &text) override;

private:
    // One row of the pen's footprint: pixels from..to (inclusive) of row dy, relative to the point.
    struct Span
    {
        int dy, from, to;
    };

    // Paints the pen's footprint at (x, y) into the image's pixels, clipped to the image.
    void stamp(uchar *bits, qsizetype bytesPerLine, int x, int y, QRgb pixel, QSize size) const;

    QImage m_image;
    QRect m_drawn;
    QFont m_font;
    QColor m_penColor = Qt::black;
    int m_penWidth = 1;
    QColor m_brushColor = Qt::white;
    QPoint m_position;
    QList<Span> m_footprint; // of the pen width
    int m_reach = 0;         // how far the footprint extends from its point
};
