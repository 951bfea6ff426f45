// A picture button: a picture drawn with its key colour left out, a hint, and the mouse signals the
// clock's button feedback is built on.
#include "clock/Kroz1_Image.h"

#include "desktop/AccessibleNames.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// The button holding the left button down: while it does, no other picture button hears of
// the pointer. The one the pointer entered meanwhile is told once the left button comes up.
TKroz1_Image *s_leftHolder = nullptr;
TKroz1_Image *s_heldBackEnter = nullptr;

// The picture with every pixel of its lower-left pixel's colour made fully transparent. Made at
// each paint rather than kept: callers recolour the picture in place, and the key colour changes
// with it.
QImage withKeyLeftOut(const QImage &picture)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, out.height() - 1) & RGB_MASK;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] & RGB_MASK) == key)
                line[x] = 0;
        }
    }
    return out;
}

// What screen readers and AT-SPI see: a push button named by its hint, whose press clicks it.
class Kroz1ImageAccessible : public QAccessibleWidget
{
public:
    explicit Kroz1ImageAccessible(TKroz1_Image *image)
        : QAccessibleWidget(image, QAccessible::Button)
    {
    }

    // The hint names the button; told again as its description, Orca would say it twice.
    QString text(QAccessible::Text t) const override
    {
        const QString s = QAccessibleWidget::text(t);
        return t == QAccessible::Description && s == QAccessibleWidget::text(QAccessible::Name) ? QString() : s;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    // Queued: a click may open a modal dialog, and the assistive tool is waiting for this call's
    // answer (Qt's own buttons press asynchronously for the same reason).
    void doAction(const QString &actionName) override
    {
        auto *image = static_cast<TKroz1_Image *>(widget());
        if (actionName == pressAction() && image->isEnabled())
            QMetaObject::invokeMethod(image, [image] { image->click(); }, Qt::QueuedConnection);
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(TKroz1_Image::staticMetaObject.className())
        && object->isWidgetType())
        return new Kroz1ImageAccessible(static_cast<TKroz1_Image *>(object));
    return nullptr;
}

} // namespace

TKroz1_Image::TKroz1_Image(QWidget *parent) : QWidget(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a click does not take the focus from where the keyboard left it.
    setFocusPolicy(Qt::TabFocus);
}

TKroz1_Image::~TKroz1_Image()
{
    if (s_heldBackEnter == this)
        s_heldBackEnter = nullptr;
    endLeftPress();
    releaseHeldBackEnter();
}

void TKroz1_Image::setPicture(const QImage &picture)
{
    m_picture = picture.convertToFormat(QImage::Format_RGB32);
    if (!m_picture.isNull())
        resize(m_picture.size());
    update();
}

void TKroz1_Image::setHint(const QString &hint)
{
    setToolTip(hint);
    AccessibleNames::set(this, hint);
}

void TKroz1_Image::click()
{
    // As a left click inside the button: the window's feedback inverts the picture on the
    // mouse-down and restores it on the mouse-up (or, for the say-time button, in its command).
    Q_EMIT OnMouseDown(this, Qt::LeftButton);
    Q_EMIT OnClick(this);
    Q_EMIT OnMouseUp(this, Qt::LeftButton);
}

void TKroz1_Image::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawImage(0, 0, withKeyLeftOut(m_picture));
    // The focus frame, shown when Qt's own buttons show theirs: once the keyboard has moved the
    // focus in this window, not after a click or when the window was merely activated. Black
    // dots on white, to be seen on every colour of the pictures and on the clock's black.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        const QRect frame = rect().adjusted(0, 0, -1, -1);
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(frame);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(frame);
    }
}

void TKroz1_Image::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TKroz1_Image::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_leftDown = true;
        m_doubleClick = event->type() == QEvent::MouseButtonDblClick;
        s_leftHolder = this;
    }
    Q_EMIT OnMouseDown(this, event->button());
}

// The second press of a double-click is a mouse-down like any other, but its release does not
// click.
void TKroz1_Image::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

// Qt sends no crossings while a button is held; the button holding the left one tracks the pointer
// itself, so that its look can follow the pointer in and out.
void TKroz1_Image::mouseMoveEvent(QMouseEvent *event)
{
    if (m_leftDown && (event->buttons() & Qt::LeftButton))
        setHovered(rect().contains(event->position().toPoint()));
}

void TKroz1_Image::mouseReleaseEvent(QMouseEvent *event)
{
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton) {
        // Qt gives the release to the button that was pressed; it belongs to the one under the
        // pointer.
        const QPoint global = event->globalPosition().toPoint();
        auto *target = qobject_cast<TKroz1_Image *>(QApplication::widgetAt(global));
        if (target && target->isEnabled())
            Q_EMIT target->OnMouseUp(target, button);
        return;
    }

    // The click comes before the mouse-up: a click that opens a modal dialog runs while the
    // button still looks pressed, and the mouse-up follows when the dialog has closed.
    const bool inside = rect().contains(event->position().toPoint());
    const bool clicks = m_leftDown && !m_doubleClick && inside;
    endLeftPress();
    QPointer<TKroz1_Image> self(this);
    if (clicks)
        Q_EMIT OnClick(this);
    if (self)
        Q_EMIT OnMouseUp(this, button);
    releaseHeldBackEnter();
}

void TKroz1_Image::enterEvent(QEnterEvent *)
{
    pointerEntered();
}

void TKroz1_Image::leaveEvent(QEvent *)
{
    pointerLeft();
}

void TKroz1_Image::hideEvent(QHideEvent *)
{
    endLeftPress();
    releaseHeldBackEnter();
    if (s_heldBackEnter == this)
        s_heldBackEnter = nullptr;
    if (!m_hovered || window()->isVisible()) {
        pointerLeft();
        return;
    }
    // The whole window is going, perhaps closing down or being destroyed, when its handlers must
    // not run any more: the leave waits for the event loop, and is dropped with the button.
    m_leavePending = true;
    QMetaObject::invokeMethod(this, [this] {
        if (m_leavePending)
            pointerLeft();
    }, Qt::QueuedConnection);
}

void TKroz1_Image::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            pointerLeft();
            endLeftPress();
            releaseHeldBackEnter();
        } else if (underMouse() && isVisible()) {
            pointerEntered();
        }
    }
    QWidget::changeEvent(event);
}

void TKroz1_Image::pointerEntered()
{
    if (!isEnabled())
        return; // told when enabled again
    if (s_leftHolder && s_leftHolder != this) {
        s_heldBackEnter = this;
        return;
    }
    m_leavePending = false; // back before a leave on hiding went out: the hover never ended
    setHovered(true);
}

void TKroz1_Image::pointerLeft()
{
    if (s_heldBackEnter == this)
        s_heldBackEnter = nullptr;
    m_leavePending = false;
    setHovered(false);
}

// Enter and leave always alternate, whatever order Qt's crossings arrive in.
void TKroz1_Image::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (hovered)
        Q_EMIT OnMouseEnter(this);
    else
        Q_EMIT OnMouseLeave(this);
}

void TKroz1_Image::endLeftPress()
{
    m_leftDown = false;
    m_doubleClick = false;
    if (s_leftHolder == this)
        s_leftHolder = nullptr;
}

// A button the pointer entered while another held the left button hears of it once that is
// over.
void TKroz1_Image::releaseHeldBackEnter()
{
    if (s_leftHolder || !s_heldBackEnter)
        return;
    TKroz1_Image *image = s_heldBackEnter;
    s_heldBackEnter = nullptr;
    if (image->window()->isVisible()) // not while its window is closing down
        image->pointerEntered();
}

void ApplyColorEffect(QImage &picture, quint16 effect)
{
    const bool exchange = effect == 1 || effect == 2;
    const bool invert = effect == 3 || effect == 4;
    if (picture.isNull() || !(exchange || invert))
        return;
    // Straight 32-bit pixels, so that each colour can be worked on alone.
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
        picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = line[x];
            line[x] = exchange ? qRgba(qRed(p), qBlue(p), qGreen(p), qAlpha(p)) : p ^ RGB_MASK;
        }
    }
}
