#include "desktop/AccessibleFocus.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class Observer : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override
    {
        // A window that is active now took the focus while nothing was sent; one that becomes
        // active later is told by Qt itself. The observers are told before the bridge has made
        // its adaptor and registered the program: what is sent now would be dropped.
        QPointer<QWidget> window = QApplication::activeWindow();
        if (active && window) {
            QTimer::singleShot(0, qApp, [window] {
                if (window && window == QApplication::activeWindow())
                    AccessibleFocus::retell();
            });
        }
    }
};

} // namespace

void AccessibleFocus::retellWhenActive()
{
    static Observer observer;
    static const bool installed = (QAccessible::installActivationObserver(&observer), true);
    Q_UNUSED(installed);
}

bool AccessibleFocus::retell()
{
    if (!QAccessible::isActive())
        return false;
    QWidget *window = QApplication::activeWindow();
    if (!window)
        return false;
    // A window's activation reaches the reader as a state change of its window.
    QAccessible::State active;
    active.active = true;
    QAccessibleStateChangeEvent activated(window, active);
    QAccessible::updateAccessibility(&activated);
    QWidget *focus = window->focusWidget() ? window->focusWidget() : window;
    QAccessibleEvent focused(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
    return true;
}
