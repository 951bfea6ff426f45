// The spinner: its two arrows, the Up and Down keys of its box, and the range.
#include "controls/UpDown.h"

#include "controls/TextBoundary.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace {

// The key of the box's property that holds a QPointer to its spinner: accessibleFactory picks a
// spinner's box by its presence, and UpDown::of() reads the spinner from it.
const char *const SpinnerProperty = "tiktakUpDown";

// The box of a spinner: a spin box, its value the spinner's, its text the box's, which the
// keyboard does not edit but steps.
class SpinBoxAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public QAccessibleTextInterface
{
public:
    explicit SpinBoxAccessible(QLineEdit *box)
        : QAccessibleWidget(box, QAccessible::SpinBox)
    {
    }

    QLineEdit *box() const { return static_cast<QLineEdit *>(widget()); }
    // Null once the spinner is destroyed, since the property holds a QPointer; an interface may
    // outlive it, so the value methods test it first.
    UpDown *spinner() const { return UpDown::of(box()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = false; // changed by the arrows and Up and Down: no read-only text
        s.editable = false;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Each cast moves the pointer to that base's part of the object; a plain "this" passed on
        // as void * would be read at the wrong address.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The value: the spinner's, set within its range as a press would.
    QVariant currentValue() const override { return spinner() ? QVariant(spinner()->value()) : QVariant(); }
    void setCurrentValue(const QVariant &value) override
    {
        if (UpDown *s = spinner(); s && s->isEnabled()) {
            // Clamped first, so the loop aims at a value the arrows can reach: in a range of 0 to
            // 100, 250 becomes 100.
            const int wanted = std::clamp(value.toInt(), s->minimum(), s->maximum());
            // Goes there by clicks, not by setValue(), so that stepped is emitted for every step:
            // from 5 to 8 is three clicks up.
            while (s->value() != wanted) {
                const int before = s->value();
                (wanted > before ? s->upButton() : s->downButton())->click();
                // A click that changes nothing, as on a disabled button, would otherwise repeat
                // for ever.
                if (s->value() == before)
                    break;
            }
        }
    }
    QVariant maximumValue() const override { return spinner() ? QVariant(spinner()->maximum()) : QVariant(); }
    QVariant minimumValue() const override { return spinner() ? QVariant(spinner()->minimum()) : QVariant(); }
    // Matches the 1 that step() is given by the arrows and the keys.
    QVariant minimumStepSize() const override { return 1; }

    // The text: the box's, with its caret.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so only index 0 can have a range; without one the
        // answer is 0 to 0. With "24" selected in "2024" it is 2 to 4.
        if (selectionIndex == 0 && box()->hasSelectedText()) {
            *startOffset = box()->selectionStart();
            *endOffset = *startOffset + int(box()->selectedText().size());
        }
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { box()->deselect(); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        // The interface gives an end offset, the line edit wants a length: 1 to 3 becomes start 1,
        // length 2.
        box()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        // The end offset is not included: 0 to 2 of "2024" is "20".
        return box()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Its units and its one attribute run as every edit box's (TextBoundary): Qt's own
    // textAtOffset never returns for the word at the end of "2026".
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // On failure attributeRun() has already set both offsets to -1, so only the empty string
        // is left to return.
        if (!TextBoundary::attributeRun(box()->text(), offset, startOffset, endOffset))
            return {};
        return TextBoundary::attributes(box()->font(), box()->palette().color(QPalette::Text),
                                        box()->palette().color(QPalette::Base));
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        return TextBoundary::textAt(box()->text(), offset, type, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        return TextBoundary::textBefore(box()->text(), offset, type, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        return TextBoundary::textAfter(box()->text(), offset, type, startOffset, endOffset);
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    // A line edit without the property gets nullptr here, which leaves it to Qt's own interface.
    // The test also makes the cast in box() hold.
    if (className == QLatin1String("QLineEdit") && object->property(SpinnerProperty).isValid())
        return new SpinBoxAccessible(static_cast<QLineEdit *>(object));
    return nullptr;
}

} // namespace

UpDown::UpDown(QWidget *parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    // A static initialiser runs once, so the first spinner installs the factory for all later
    // ones.
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->setAccessibleName(QStringLiteral("Больше"));
    m_down->setAccessibleName(QStringLiteral("Меньше"));
    // Without focus of their own the arrows leave it in the box, where Up and Down work. A held
    // arrow clicks again and again, one step each time.
    for (QToolButton *b : {m_up, m_down}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setAssociate(QLineEdit *box)
{
    // The old box is let go first; otherwise its keys would still step this spinner and it would
    // still pass for a spin box. Setting an invalid QVariant removes the property.
    if (m_box) {
        m_box->removeEventFilter(this);
        m_box->setProperty(SpinnerProperty, QVariant());
    }
    m_box = box;
    if (m_box) {
        m_box->installEventFilter(this);
        // Must be set before the query below, which makes an interface if there is none and would
        // then make a line edit's.
        m_box->setProperty(SpinnerProperty, QVariant::fromValue(QPointer<UpDown>(this)));
        // A line edit's own accessible, made already for a change told before, goes: the next
        // one asked for is the spin box.
        QAccessibleInterface *made = QAccessible::queryAccessibleInterface(m_box);
        if (made && !dynamic_cast<SpinBoxAccessible *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    display();
}

UpDown *UpDown::of(const QLineEdit *box)
{
    // A box without the property gives an empty QPointer, and so nullptr, just as one whose
    // spinner is gone.
    return box ? box->property(SpinnerProperty).value<QPointer<UpDown>>().data() : nullptr;
}

void UpDown::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // Brings the old value into the new range: 80 becomes 50 when the range shrinks to 0 to 50.
    // The minimum must not exceed the maximum, as std::clamp requires.
    setValue(m_value);
}

void UpDown::setValue(int value)
{
    m_value = std::clamp(value, m_minimum, m_maximum);
    display();
}

void UpDown::step(int delta)
{
    const int next = m_value + delta;
    // A step past an end is dropped, not clamped, so at 100 of 0 to 100 a step up neither redraws
    // nor emits.
    if (next < m_minimum || next > m_maximum)
        return;
    m_value = next;
    display();
    // Emitted last, so that a slot finds the new value both in value() and in the box.
    Q_EMIT stepped(delta > 0);
}

void UpDown::display()
{
    // Range and value may be set before there is a box; setAssociate() shows them later.
    if (!m_box)
        return;
    const QString shown = QString::number(m_value); // no digit grouping: "2024", not "2 024"
    // Compared before setText(), after which the two would be equal; setting the same value again
    // is thus not announced.
    const bool changed = m_box->text() != shown;
    m_box->setText(shown);
    // Told as a spin box's change, which a screen reader says when the box has the focus.
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(m_box, m_value);
        QAccessible::updateAccessibility(&change);
    }
}

bool UpDown::eventFilter(QObject *watched, QEvent *event)
{
    // While the spinner is disabled the keys go on to the box as usual.
    if (watched == m_box && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            // The key is used up even at an end of the range, so the box never acts on it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::resizeEvent(QResizeEvent *)
{
    // The lower arrow takes the odd pixel: a height of 21 is split into 10 and 11, with no gap.
    const int upper = height() / 2;
    m_up->setGeometry(0, 0, width(), upper);
    m_down->setGeometry(0, upper, width(), height() - upper);
}
