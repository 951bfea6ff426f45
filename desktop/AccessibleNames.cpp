#include "desktop/AccessibleNames.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace {

struct Waiting
{
    QPointer<QWidget> widget;
    std::optional<QString> name;
    std::optional<QString> description;
};

bool held = false;
std::vector<Waiting> waiting;

Waiting &waitingFor(QWidget *widget)
{
    for (Waiting &w : waiting) {
        if (w.widget == widget)
            return w;
    }
    return waiting.emplace_back(Waiting{widget, {}, {}});
}

} // namespace

void AccessibleNames::set(QWidget *widget, const QString &name)
{
    if (!held) {
        widget->setAccessibleName(name);
        return;
    }
    waitingFor(widget).name = name;
}

void AccessibleNames::setDescription(QWidget *widget, const QString &description)
{
    if (!held) {
        widget->setAccessibleDescription(description);
        return;
    }
    waitingFor(widget).description = description;
}

void AccessibleNames::holdBack()
{
    held = true;
}

void AccessibleNames::release()
{
    held = false;
    for (const Waiting &w : std::exchange(waiting, {})) {
        if (!w.widget)
            continue;
        if (w.name)
            w.widget->setAccessibleName(*w.name);
        if (w.description)
            w.widget->setAccessibleDescription(*w.description);
    }
}
