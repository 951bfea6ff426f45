/*
 * Names go straight to their widgets, or wait in a static list between holdBack() and release(). A
 * widget named again while waiting keeps a single entry with its later name.
 */
#include "platform/AccessibleNames.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace {

bool held = false;
std::vector<std::pair<QPointer<QWidget>, QString>> waiting;

} // namespace

void AccessibleNames::set(QWidget *widget, const QString &name)
{
    if (!held) {
        widget->setAccessibleName(name);
        return;
    }
    for (auto &[w, n] : waiting) {
        if (w == widget) {
            n = name;
            return;
        }
    }
    waiting.emplace_back(widget, name);
}

void AccessibleNames::holdBack()
{
    held = true;
}

void AccessibleNames::release()
{
    held = false;
    // The list is emptied before the loop; a QPointer is null once its widget has been destroyed.
    for (const auto &[w, n] : std::exchange(waiting, {}))
        if (w)
            w->setAccessibleName(n);
}
