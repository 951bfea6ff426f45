// The spinner: its two arrows, the Up and Down keys of its box, and the range.
#include "controls/UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

// Both arrows and the keys of the box go through step(), so the range check and the signal are in
// one place.
UpDown::UpDown(QWidget *parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setAccessibleName(QStringLiteral("Больше"));
    m_down->setAccessibleName(QStringLiteral("Меньше"));
    for (QToolButton *b : {m_up, m_down}) {
        b->setFocusPolicy(Qt::NoFocus);
        // Holding an arrow down emits clicked repeatedly, one step each time.
        b->setAutoRepeat(true);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setAssociate(QLineEdit *box)
{
    // The former box must lose the filter, or its Up and Down keys would go on stepping this
    // spinner.
    if (m_box)
        m_box->removeEventFilter(this);
    m_box = box;
    if (m_box)
        m_box->installEventFilter(this);
    display();
}

void UpDown::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // Brings the current value into the new range and shows it; std::clamp needs minimum <=
    // maximum.
    setValue(m_value);
}

void UpDown::setValue(int value)
{
    m_value = std::clamp(value, m_minimum, m_maximum);
    display();
}

void UpDown::step(int delta)
{
    // Refuses a step instead of clamping it: at 100 of 0 to 100, 101 returns before the signal.
    // Otherwise the box is updated first, so receivers of stepped() find the new value shown.
    const int next = m_value + delta;
    if (next < m_minimum || next > m_maximum)
        return;
    m_value = next;
    display();
    Q_EMIT stepped(delta > 0);
}

void UpDown::display()
{
    if (m_box)
        m_box->setText(QString::number(m_value)); // no digit grouping: "2024", not "2 024"
}

bool UpDown::eventFilter(QObject *watched, QEvent *event)
{
    // The box gets its keys even while the spinner is disabled, hence the check.
    if (watched == m_box && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            // The key is consumed even when the end of the range stopped the step.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::resizeEvent(QResizeEvent *)
{
    // The lower arrow takes the odd pixel: a height of 21 splits into 10 and 11.
    const int upper = height() / 2;
    m_up->setGeometry(0, 0, width(), upper);
    m_down->setGeometry(0, upper, width(), height() - upper);
}
