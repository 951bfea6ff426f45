#include "controls/MarginMenu.h"

#include "desktop/DesignFonts.h"

#include <QLinearGradient>
#include <QPainter>

MarginMenu::MarginMenu(const QString &marginText, QWidget *parent)
    : QMenu(parent)
    , m_marginText(marginText)
{
    setContentsMargins(MarginWidth, 0, 0, 0);
    setCursor(Qt::PointingHandCursor);
}

void MarginMenu::paintEvent(QPaintEvent *event)
{
    QMenu::paintEvent(event);
    const QRect margin(0, 0, MarginWidth, height());
    QPainter p(this);
    QLinearGradient gradient(margin.topLeft(), margin.bottomLeft());
    gradient.setColorAt(0, Qt::blue);
    gradient.setColorAt(1, Qt::black);
    p.fillRect(margin, gradient);

    QFont font = DesignFonts::font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    font.setBold(true);
    font.setStyleHint(QFont::Monospace);
    p.setFont(font);
    p.setPen(Qt::white);
    p.setClipRect(margin);
    // Runs upwards from 5 pixels above the bottom, the tops of the letters towards the left edge.
    p.translate(margin.left(), margin.bottom() - 5);
    p.rotate(-90);
    p.drawText(QPoint(0, p.fontMetrics().ascent()), m_marginText);
}
