// The link label: a click is a left press and release inside it.
#include "controls/LinkLabel.h"

#include "controls/AccessibleLabel.h"
#include "desktop/ReaderNotice.h"
#include "desktop/ShellOpen.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// A link named by its text, which it gives as a text too (AccessibleLabel's).
class LinkLabelAccessible : public AccessibleLabel
{
public:
    explicit LinkLabelAccessible(LinkLabel *label)
        : AccessibleLabel(label, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins; the label's own text, trimmed, stands in only when there
        // is none.
        const QString name = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && name.isEmpty())
            return static_cast<LinkLabel *>(widget())->text().trimmed();
        return name;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    // Queued: the click opens the desktop's mail program or browser, and the assistive tool is
    // waiting for this call's answer.
    void doAction(const QString &actionName) override
    {
        auto *label = static_cast<LinkLabel *>(widget());
        // The label is also the call's context object, so Qt drops the queued click if the label
        // is destroyed first. Whether it is enabled is checked now, not when the click runs.
        if (actionName == pressAction() && label->isEnabled())
            QMetaObject::invokeMethod(label, [label] { Q_EMIT label->OnClick(label); }, Qt::QueuedConnection);
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(LinkLabel::staticMetaObject.className()) && object->isWidgetType())
        return new LinkLabelAccessible(static_cast<LinkLabel *>(object));
    return nullptr;
}

} // namespace

LinkLabel::LinkLabel(QWidget *parent)
    : QLabel(parent)
{
    // A static local, so the factory is installed once, by the first link made; the comma
    // expression gives the void call a value to store.
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void LinkLabel::open(const QString &address)
{
    // The answer may come after the label is gone, hence the guarded pointer.
    ShellOpen::open(address, [link = QPointer<LinkLabel>(this)] {
        if (link)
            ReaderNotice::say(link->failureText(), link);
    });
}

QString LinkLabel::failureText() const
{
    // Same choice as the accessible interface makes, so the message names the link as the reader
    // did.
    const QString name = accessibleName().isEmpty() ? text().trimmed() : accessibleName();
    return QStringLiteral("Не удалось открыть ") + name;
}

void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    // A dotted frame once the keyboard moved the focus here, as the picture buttons show theirs.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QPainter p(this);
        p.setPen(QPen(fontColor(), 1, Qt::DotLine));
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size:
        // in a label 100 wide the frame is 99 wide and its right edge falls on column 99, the last
        // visible one.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // A held key clicks once, as its repeats are passed over. The keypad's Enter carries
    // KeypadModifier, which is masked out; with Ctrl, Shift or Alt the key goes on to QLabel.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        Q_EMIT OnClick(this);
        return;
    }
    QLabel::keyPressEvent(event);
}

QColor LinkLabel::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void LinkLabel::setFontColor(const QColor &colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colour);
    setPalette(pal);
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    // Any later press overwrites this, so a right press while the left button is down cancels the
    // click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The release arrives here even when the pointer has been dragged off the label, so its
    // position decides.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the signal goes out, so a slot that runs its own event loop finds no press
    // pending.
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT OnClick(this);
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    Q_EMIT OnMouseEnter(this);
}

// The press is left as it is: dragging out, back in and releasing still clicks.
void LinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    Q_EMIT OnMouseLeave(this);
}
