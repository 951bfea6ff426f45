// Something the clock draws lines and text on, with a pen that stays set between calls.
#pragma once

#include <QColor>
#include <QString>

// Coordinates are whole pixels from the top-left corner, y down. Points outside the surface are
// legal; whatever falls outside is simply not painted.
class DrawingSurface
{
public:
    virtual ~DrawingSurface() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;

    // The pen draws lines. It stays as set until set again; a new surface's pen is black and
    // 1 pixel wide.
    virtual void setPenColor(QColor colour) = 0;
    virtual void setPenWidth(int width) = 0;
    virtual QColor penColor() const = 0;
    virtual int penWidth() const = 0;

    // The background colour painted behind text.
    virtual void setBrushColor(QColor colour) = 0;

    // Sets the current position without drawing.
    virtual void moveTo(int x, int y) = 0;
    // Draws with the pen from the current position towards (x, y), leaving (x, y) itself unpainted,
    // and makes (x, y) the current position.
    virtual void lineTo(int x, int y) = 0;

    // Draws text in the surface's font with the top-left corner of its text cell at (x, y), the
    // whole cell filled with the brush colour first.
    virtual void textOut(int x, int y, const QString &text) = 0;
};
