// A paint box: a control whose picture is drawn by its owner onto a surface that keeps its
// pixels, so that later drawing (the dial's hands) changes only what it touches.
#pragma once

#include "controls/ImageSurface.h"

#include <QWidget>

#include <functional>

class PaintBox : public QWidget
{
    Q_OBJECT

public:
    explicit PaintBox(const QSize &size, QWidget *parent = nullptr);

    DrawingSurface &surface() { return m_surface; }
    const QImage &image() const { return m_surface.image(); }

    // Shows what was drawn on the surface since the last call: repaints just that part.
    void updateDrawn() { update(m_surface.takeDrawn()); }
    // Forgets what was drawn since the last call (it changed nothing on screen).
    void keepDrawn() { m_surface.takeDrawn(); }

    // Draws the whole picture. Called when the box must be painted afresh: when it is shown.
    std::function<void()> OnPaint;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ImageSurface m_surface;
    bool m_fresh = false; // the surface holds a whole picture
};
