// What the program tells a screen reader, caught where Qt hands it to the platform: every
// accessible event while the spy lives, as the kind of event, the role and the name of the object
// it is about ("Focus ListItem 22 декабря 2026, вторник"). The texts said through ReaderNotice
// come as "ObjectShow Notification <text>".
//
// Qt tells nothing (QAccessible::isActive() is false) until a screen reader asks, and
// QAccessible::setActive only tells observers: the platform's own switch is set, as Qt's own
// accessibility tests set it (its private header, Debian's qt6-base-private-dev).
#pragma once

#include <QAccessible>
#include <QMetaEnum>
#include <QStringList>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

class AccessibleSpy
{
public:
    AccessibleSpy()
    {
        QAccessible::installUpdateHandler(&AccessibleSpy::note);
        if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(true);
        current() = this;
    }
    ~AccessibleSpy()
    {
        current() = nullptr;
        QAccessible::installUpdateHandler(nullptr);
        if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(false);
    }
    AccessibleSpy(const AccessibleSpy &) = delete;
    AccessibleSpy &operator=(const AccessibleSpy &) = delete;

    // Everything told, in order.
    QStringList events;
    // The texts said to the screen reader (ReaderNotice::say), in order.
    QStringList said() const { return matching(QStringLiteral("ObjectShow Notification ")); }
    // The names of the objects told as having the focus, in order.
    QStringList focused() const { return matching(QStringLiteral("Focus ")); }
    void clear() { events.clear(); }

private:
    QStringList matching(const QString &prefix) const
    {
        QStringList out;
        for (const QString &e : events) {
            if (!e.startsWith(prefix))
                continue;
            QString rest = e.mid(prefix.size());
            if (prefix == QLatin1String("Focus "))
                rest = rest.section(QLatin1Char(' '), 1); // after the role
            out << rest;
        }
        return out;
    }

    static AccessibleSpy *&current()
    {
        static AccessibleSpy *spy = nullptr;
        return spy;
    }

    static void note(QAccessibleEvent *event)
    {
        AccessibleSpy *spy = current();
        QAccessibleInterface *iface = event->accessibleInterface();
        if (!spy || !iface)
            return;
        const char *type = QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type());
        const char *role = QMetaEnum::fromType<QAccessible::Role>().valueToKey(iface->role());
        spy->events << QStringLiteral("%1 %2 %3").arg(QLatin1String(type ? type : "?"), QLatin1String(role ? role : "?"),
                                                      iface->text(QAccessible::Name));
    }
};
