/*
 * Paints a widget-sized ellipse and lets mouse events through.
 */
#include "controls/EllipseShape.h"

#include <QPainter>

EllipseShape::EllipseShape(const QColor &brush, QWidget *parent)
    : QWidget(parent)
    , m_brush(brush)
{
    setAttribute(Qt::WA_TransparentForMouseEvents); // the window under it is dragged
}

void EllipseShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(m_brush);
    // Qt's outline reaches one pixel beyond the given size, hence the smaller rectangle.
    p.drawEllipse(rect().adjusted(0, 0, -1, -1));
}
