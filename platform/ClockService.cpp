/*
 * Answers D-Bus calls on a worker thread and passes the work they ask for to the application's
 * thread. Each slot hands answer() a function that produces a Decision; answer() wraps it in a
 * reply, which runs at once or is parked in m_waiting until attach() or withdraw() runs it. A
 * reply decides under m_mutex, sends the answer, then queues the action on m_home.
 */
#include "platform/ClockService.h"

#include "platform/HourMinute.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMetaType>

namespace {

const QString InvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString NotSupported = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
const QString Failed = QStringLiteral("org.freedesktop.DBus.Error.Failed");

QString busName()
{
    return QString::fromLatin1(ClockService::BusName);
}

// A parameter as the caller will recognise it in a message: its D-Bus type for anything but text.
QString describe(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QString>())
        return u'"' + value.toString() + u'"';
    return QStringLiteral("a value of type %1").arg(QString::fromLatin1(value.typeName()));
}

} // namespace

// The service has no parent, as moveToThread() requires. The application object must exist by now,
// since actions are queued to it.
ClockService::ClockService()
    : m_home(QCoreApplication::instance())
{
    m_thread.setObjectName(QStringLiteral("ClockService"));
    moveToThread(&m_thread);
    m_thread.start();
}

ClockService::~ClockService()
{
    // The bus is left first; wait() then makes sure the thread has ended before the members it
    // uses are destroyed.
    withdraw();
    m_thread.quit();
    m_thread.wait();
}

ClockService::Claim ClockService::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::NoBus;
    // The object first: a call sent as soon as the name is owned (D-Bus activation sends it then)
    // finds it there.
    {
        QMutexLocker locker(&m_mutex);
        // The object is registered once, so a repeated claim() only asks for the name again.
        if (!m_registered)
            m_registered = bus.registerObject(QString::fromLatin1(ObjectPath), this,
                                              QDBusConnection::ExportScriptableSlots);
        if (!m_registered)
            return Claim::NoBus;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        busName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return Claim::NoBus;
    // A valid answer other than ServiceRegistered counts as the name being taken.
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::Owned : Claim::Taken;
}

void ClockService::startClaim()
{
    // The queued function shares ownership of the promise, which therefore outlives this call.
    auto promise = std::make_shared<std::promise<Claim>>();
    m_claim = promise->get_future();
    QMetaObject::invokeMethod(this, [this, promise] { promise->set_value(claim()); }, Qt::QueuedConnection);
}

ClockService::Claim ClockService::claimed()
{
    // Blocks until claim() has run on the service's thread. get() uses up the future, so the
    // outcome can be fetched once.
    return m_claim.get();
}

void ClockService::attach(Clock clock)
{
    QMutexLocker locker(&m_mutex);
    m_clock = std::move(clock);
    m_attached = true;
    const auto waiting = std::exchange(m_waiting, {});
    // Each reply locks m_mutex itself, and the mutex is not recursive: running them under this
    // lock would deadlock.
    locker.unlock();
    for (const auto &reply : waiting)
        reply();
}

void ClockService::withdraw()
{
    QMutexLocker locker(&m_mutex);
    m_attached = false; // calls on their way are refused from now on, the clock no longer asked
    m_withdrawn = true;
    // Taking the flag here makes a second withdraw(), such as the destructor's after an explicit
    // one, return without touching the bus.
    const bool registered = std::exchange(m_registered, false);
    // Those that waited for the clock to be attached: answered while none is, each is refused.
    const auto waiting = std::exchange(m_waiting, {});
    locker.unlock();
    for (const auto &reply : waiting)
        reply();
    if (!registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(busName());
    bus.unregisterObject(QString::fromLatin1(ObjectPath));
}

bool ClockService::isRunning()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(busName()).value();
}

bool ClockService::callRunning(const QString &method, const QVariantList &arguments, QString *error, int timeoutMs,
                               bool *ending)
{
    QDBusMessage call = QDBusMessage::createMethodCall(busName(), QString::fromLatin1(ObjectPath),
                                                       QString::fromLatin1(Interface), method);
    call.setArguments(arguments);
    call.setAutoStartService(false);
    // Blocks the calling thread for up to timeoutMs. A timeout comes back as an error message too,
    // so it is reported like a refusal.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // An error may carry no text; its name is given instead.
    if (error)
        *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    if (ending)
        *ending = reply.errorName() == QLatin1String(EndingError);
    return false;
}

void ClockService::Activate(const QVariantMap &)
{
    answer([this] { return Decision{std::nullopt, m_clock.show}; });
}

void ClockService::ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &)
{
    answer([this, name, parameter] { return decideAction(name, parameter); });
}

void ClockService::Open(const QStringList &, const QVariantMap &)
{
    answer([] {
        return Decision{Refusal{NotSupported, QStringLiteral("The clock opens no files")}, {}};
    });
}

// Runs inside a reply from answer(), which holds m_mutex while m_clock is read here.
ClockService::Decision ClockService::decideAction(const QString &name, const QVariantList &parameter) const
{
    const auto refuse = [](const QString &errorName, const QString &message) {
        return Decision{Refusal{errorName, message}, {}};
    };
    if (name == u"say-time") {
        QTime time; // none: the time when the clock speaks
        if (parameter.size() > 1)
            return refuse(InvalidArgs, QStringLiteral("say-time takes no parameter or one time \"HH:MM\", got %1")
                                           .arg(parameter.size()));
        if (parameter.size() == 1) {
            const QVariant &given = parameter.first();
            // A parameter that is not text counts as unparsable, and the refusal then names its
            // type.
            const std::optional<QTime> parsed = given.metaType() == QMetaType::fromType<QString>()
                ? HourMinute::parse(given.toString()) : std::nullopt;
            if (!parsed)
                return refuse(InvalidArgs,
                              QStringLiteral("say-time expected a time from \"00:00\" to \"23:59\", got %1")
                                  .arg(describe(given)));
            time = *parsed;
        }
        // Without a hasVoice function the clock is taken to have a voice.
        if (m_clock.hasVoice && !m_clock.hasVoice())
            return refuse(Failed, QStringLiteral("The clock has no voice: it could not open the sound output"));
        // The action copies sayTime because it runs later on the clock's thread, where m_mutex no
        // longer protects m_clock.
        return Decision{std::nullopt, [sayTime = m_clock.sayTime, time] {
                            if (sayTime)
                                sayTime(time);
                        }};
    }
    if (name == u"alarms") {
        if (!parameter.isEmpty())
            return refuse(InvalidArgs, QStringLiteral("alarms takes no parameter, got %1").arg(parameter.size()));
        return Decision{std::nullopt, m_clock.showAlarms};
    }
    return refuse(InvalidArgs, QStringLiteral("No action \"%1\": the clock has \"say-time\" and \"alarms\"").arg(name));
}

void ClockService::answer(std::function<Decision()> decide)
{
    // Keeps Qt from sending a reply of its own when the slot returns. The message and connection
    // are copied below because QDBusContext gives them only while the call is being delivered, and
    // the reply may run much later.
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    // Run with the clock attached, or at once when it is ending (refused then).
    auto reply = [this, call, bus, decide = std::move(decide)]() mutable {
        // Held while deciding, so that attach() and withdraw() cannot change the clock halfway.
        // ending() and hasVoice() are called under this lock and must not call back into either of
        // them.
        QMutexLocker locker(&m_mutex);
        Decision decision = m_attached && !(m_clock.ending && m_clock.ending())
            ? decide()
            : Decision{Refusal{QString::fromLatin1(EndingError), QStringLiteral("The clock is ending")}, {}};
        locker.unlock();
        // Success is reported before the action has run, so a failure inside the action cannot
        // reach the caller.
        bus.send(decision.refusal ? call.createErrorReply(decision.refusal->name, decision.refusal->message)
                                  : call.createReply());
        if (decision.action)
            QMetaObject::invokeMethod(m_home, std::move(decision.action), Qt::QueuedConnection);
    };
    // The flags are checked and the reply appended under one lock. Otherwise attach() could empty
    // the list in between and leave this call without an answer.
    QMutexLocker locker(&m_mutex);
    if (!m_attached && !m_withdrawn) {
        m_waiting.append(std::move(reply));
        return;
    }
    locker.unlock();
    reply();
}
