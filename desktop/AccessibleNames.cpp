/*
 * Gives widgets their accessible names and descriptions, at once or, after holdBack(), through a
 * list that release() empties. The flag and the list are shared by all callers. A naming hint is
 * kept as a property of the widget and takes the same path as a name, while one event filter
 * shared by all such widgets shows it in place of the tool tip.
 */
#include "desktop/AccessibleNames.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace {

struct Waiting
{
    // Turns null if the widget is destroyed while it waits, and release() then skips it.
    QPointer<QWidget> widget;
    // Unset means never given, which differs from given as empty: an empty name is still applied.
    std::optional<QString> name;
    std::optional<QString> description;
};

constexpr char HintProperty[] = "tiktakNamingHint";

// Shows a naming hint where Qt would show the tool tip.
class HintShower : public QObject
{
public:
    explicit HintShower(QObject *parent)
        : QObject(parent)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto *widget = static_cast<QWidget *>(watched);
        const QString hint = AccessibleNames::namingHint(widget);
        if (hint.isEmpty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), hint, widget);
        return true;
    }
};

bool held = false;
std::vector<Waiting> waiting;

Waiting &waitingFor(QWidget *widget)
{
    // One entry per widget, so a later name replaces an earlier one. The reference holds only
    // until the list next grows, so callers use it at once.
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

void AccessibleNames::setNamingHint(QWidget *widget, const QString &hint)
{
    static QPointer<HintShower> shower;
    // The application owns the filter, so the pointer turns null when the application goes and a
    // new filter is made on the next call.
    if (!shower)
        shower = new HintShower(QCoreApplication::instance());
    widget->setToolTip(QString());
    widget->setProperty(HintProperty, hint);
    widget->removeEventFilter(shower);
    widget->installEventFilter(shower);
    set(widget, hint);
}

QString AccessibleNames::namingHint(const QWidget *widget)
{
    return widget->property(HintProperty).toString();
}

void AccessibleNames::holdBack()
{
    held = true;
}

void AccessibleNames::release()
{
    held = false;
    // The flag is cleared and the list taken out before the loop, so a set() called during it
    // applies at once and leaves the entries being walked alone.
    for (const Waiting &w : std::exchange(waiting, {})) {
        if (!w.widget)
            continue;
        if (w.name)
            w.widget->setAccessibleName(*w.name);
        if (w.description)
            w.widget->setAccessibleDescription(*w.description);
    }
}
