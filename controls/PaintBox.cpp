/*
 * Paints from a surface that keeps its pixels: the first paint after a show clears it and calls
 * OnPaint, later ones only copy the image.
 */
#include "controls/PaintBox.h"

#include <QPainter>

PaintBox::PaintBox(const QSize &size, QWidget *parent)
    : QWidget(parent)
    , m_surface(size, parent ? parent->font() : QFont())
{
    resize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents); // the window under it is dragged
}

void PaintBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_fresh = false;
}

void PaintBox::paintEvent(QPaintEvent *)
{
    if (!m_fresh) {
        m_surface.fill(Qt::transparent);
        if (OnPaint)
            OnPaint();
        // Discards the region collected by OnPaint, so the next updateDrawn() covers only drawing
        // done afterwards.
        m_surface.takeDrawn();
        m_fresh = true;
    }
    QPainter(this).drawImage(0, 0, m_surface.image());
}
