// The masked edit box: the Windows-style mask turned into a Qt input mask, blanks, Esc and the check on leaving.
#include "controls/MaskEdit.h"

#include "controls/ErrorBox.h"
#include "desktop/ReaderNotice.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace {

constexpr QChar Blank = QLatin1Char('_');

// Qt's input mask says the opposite of the Windows one about digits: '9' is required there and
// '0' optional; any other character has to be escaped to stand for itself.
QString qtMask(const QString &editMask)
{
    const QString places = editMask.section(QLatin1Char(';'), 0, 0);
    QString mask;
    for (qsizetype i = 0; i < places.size(); ++i) {
        const QChar c = places[i];
        if (c == QLatin1Char('!'))
            continue;
        if (c == QLatin1Char('0'))
            mask += QLatin1Char('9');
        else if (c == QLatin1Char('9'))
            mask += QLatin1Char('0');
        else if (c == QLatin1Char('\\') && i + 1 < places.size())
            mask += QLatin1Char('\\') + places[++i];
        else
            mask += QLatin1Char('\\') + c;
    }
    return mask + QLatin1Char(';') + Blank;
}

} // namespace

MaskEdit::MaskEdit(const QString &editMask, QWidget *parent)
    : QLineEdit(parent)
{
    setInputMask(qtMask(editMask));
    m_unchanged = displayText();
}

QString MaskEdit::Text() const
{
    QString text = displayText();
    text.replace(Blank, QLatin1Char(' '));
    return text;
}

void MaskEdit::setText(const QString &text)
{
    QString places = text;
    places.replace(QLatin1Char(' '), Blank);
    QLineEdit::setText(places);
    m_unchanged = displayText();
}

void MaskEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isModified()) {
        setText(m_unchanged);
        event->accept();
        return;
    }
    if (event->text() == QLatin1String(" ")) {
        // A typed blank empties an optional place, as the mask's blank does.
        QKeyEvent blank(event->type(), event->key(), event->modifiers(), QString(Blank),
                        event->isAutoRepeat(), ushort(event->count()));
        QLineEdit::keyPressEvent(&blank);
        event->setAccepted(blank.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void MaskEdit::focusInEvent(QFocusEvent *event)
{
    if (!isModified())
        m_unchanged = displayText();
    // Reached with the keyboard, a masked box puts its cursor on the first place. Done at once,
    // that caret move reaches a screen reader before the box's focus, and Orca then takes the box
    // as already focused and never says it: the move waits for the event loop.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason) {
        QLineEdit::focusInEvent(event);
        return;
    }
    QFocusEvent later(QEvent::FocusIn, Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&later);
    QMetaObject::invokeMethod(this, [this] {
        if (hasFocus())
            home(false);
    }, Qt::QueuedConnection);
}

QString MaskEdit::timeRefusal(const QString &text)
{
    QString shown = text;
    shown.remove(QLatin1Char(' '));
    if (!std::any_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isDigit(); }))
        return QStringLiteral("Время не задано");
    return QStringLiteral("Неверное время «%1». Часы до 23, минуты до 59").arg(shown);
}

QString MaskEdit::refusal() const
{
    return m_check && hasAcceptableInput() ? m_check(Text()) : QString();
}

void MaskEdit::refuse(const QString &refusal)
{
    QApplication::beep();
    setFocus(Qt::OtherFocusReason);
    ReaderNotice::say(refusal, this);
}

void MaskEdit::takeFocusBack(const QString &refusal)
{
    QApplication::beep();
    setFocus(Qt::OtherFocusReason);
    // Taken back while the focus was moving on, the box was told as focused before the control
    // the focus was moving to: a screen reader would name that one. Told again once the move
    // is over, then the refusal.
    QMetaObject::invokeMethod(this, [this, refusal] {
        if (QAccessible::isActive() && hasFocus()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
        ReaderNotice::say(refusal, this);
    }, Qt::QueuedConnection);
}

void MaskEdit::focusOutEvent(QFocusEvent *event)
{
    // Only a move to another control of the same window is checked: switching to another
    // window, or the window closing, leaves the box as it is.
    const QWidget *next = QApplication::focusWidget();
    const bool checked = isModified() && next && next != this && next->window() == window();
    if (const QString refused = checked ? refusal() : QString(); !refused.isEmpty()) {
        // Not finished: what follows the box's edits (editingFinished) waits for a text it takes.
        {
            const QSignalBlocker unfinished(this);
            QLineEdit::focusOutEvent(event);
        }
        takeFocusBack(refused);
        return;
    }
    QLineEdit::focusOutEvent(event);
    if (!checked || hasAcceptableInput())
        return;
    takeFocusBack(QString());
    ErrorBox::show(QString::fromLatin1(InvalidInput));
}
