// The notification of each window, and the choice of the window a text is said in.
#include "desktop/ReaderNotice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

// A text's notification: one pixel in its window's top-left corner, beneath the other controls,
// that draws nothing and takes neither the focus nor the pointer. One for each text: a reader
// reads the name once it comes to the event, which may be after the next text was said.
class Notification : public QWidget
{
    Q_OBJECT

public:
    Notification(QWidget *window, const QString &text)
        : QWidget(window)
    {
        setObjectName(QStringLiteral("ScreenReaderNotification"));
        setGeometry(0, 0, 1, 1);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text);
        lower();
        show();
        QTimer::singleShot(ReaderNotice::ShownMs, this, &QObject::deleteLater);
    }
};

class NotificationAccessible : public QAccessibleWidget
{
public:
    explicit NotificationAccessible(QWidget *note)
        : QAccessibleWidget(note, QAccessible::Notification)
    {
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(Notification::staticMetaObject.className()) && object->isWidgetType())
        return new NotificationAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// A window shown that can hold the notification: not a menu or tooltip, which close at once.
bool canHold(const QWidget *window)
{
    if (!window || !window->isVisible())
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

} // namespace

void ReaderNotice::say(const QString &text, QWidget *near)
{
    if (!QAccessible::isActive() || text.isEmpty())
        return;
    QWidget *window = near ? near->window() : nullptr;
    if (!canHold(window))
        window = QApplication::activeWindow();
    if (!canHold(window)) {
        window = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (canHold(top)) {
                window = top;
                break;
            }
        }
    }
    if (!window)
        return;
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    new Notification(window, text);
}

#include "ReaderNotice.moc"
