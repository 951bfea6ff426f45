#include "platform/ScreenReader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A value as it comes over the bus, wrapped in a variant or not; true only for a boolean true.
bool isTrue(QVariant value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

} // namespace

ScreenReader::ScreenReader(QObject *parent)
    : QObject(parent)
{
}

void ScreenReader::start()
{
    if (std::exchange(m_started, true))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QString service = QString::fromLatin1(Service);
    // The launcher that ends takes the screen reader's state with it; one that starts is read afresh.
    auto *owners = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (!newOwner.isEmpty()) {
                    read();
                } else {
                    ++m_generation;
                    set(false);
                }
            });
    bus.connect(service, QString::fromLatin1(Path), PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    read();
}

void ScreenReader::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                     const QStringList &invalidated)
{
    if (interface != QLatin1String(Interface))
        return;
    const QString property = QString::fromLatin1(Property);
    if (changed.contains(property)) {
        ++m_generation;
        set(isTrue(changed.value(property)));
    } else if (invalidated.contains(property)) {
        read();
    }
}

void ScreenReader::read()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                                       PropertiesInterface, QStringLiteral("Get"));
    call.setArguments({QString::fromLatin1(Interface), QString::fromLatin1(Property)});
    call.setAutoStartService(false); // a launcher that is not running stays so
    const quint64 generation = ++m_generation;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (generation != m_generation)
            return; // a change signal or a later read has answered since
        const QDBusMessage reply = w->reply();
        // An error, no such property or no answer in time: no screen reader.
        set(reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1
            && isTrue(reply.arguments().constFirst()));
    });
}

void ScreenReader::set(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    Q_EMIT changed(on);
}
