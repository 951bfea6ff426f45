// A filled ellipse with a thin black outline, filling its rectangle.
#pragma once

#include <QWidget>

class EllipseShape : public QWidget
{
    Q_OBJECT

public:
    EllipseShape(const QColor &brush, QWidget *parent = nullptr);

    QColor brushColor() const { return m_brush; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_brush;
};
