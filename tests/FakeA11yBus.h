// The accessibility bus launcher (at-spi-bus-launcher) as the clock reads it, for the tests that
// switch a screen reader on and off on the private session bus.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

// at-spi-bus-launcher's org.a11y.Status on a bus connection of its own: answers the reads of
// ScreenReaderEnabled and tells of its changes.
class FakeA11yBus : public QDBusVirtualObject
{
public:
    FakeA11yBus()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("a11y")))
    {
        m_bus.registerVirtualObject(QStringLiteral("/org/a11y/bus"), this);
    }
    ~FakeA11yBus() override
    {
        leave();
        m_bus.unregisterObject(QStringLiteral("/org/a11y/bus"));
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
    }

    bool own() { return m_bus.registerService(QStringLiteral("org.a11y.Bus")); }
    void leave() { m_bus.unregisterService(QStringLiteral("org.a11y.Bus")); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == QStringLiteral("Get") && message.arguments().value(1) == QStringLiteral("ScreenReaderEnabled"))
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(screenReader))));
        else
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property")));
        return true;
    }
    QString introspect(const QString &) const override { return {}; }

    // As the launcher tells it when GNOME's setting or a screen reader changes it.
    void set(bool on)
    {
        screenReader = on;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/a11y/bus"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal.setArguments({QStringLiteral("org.a11y.Status"),
                             QVariantMap{{QStringLiteral("ScreenReaderEnabled"), on}}, QStringList()});
        m_bus.send(signal);
    }

    bool screenReader = false;

private:
    QDBusConnection m_bus;
};

