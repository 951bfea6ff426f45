// The clock on the session bus: it owns the name its desktop entry is known by and answers the
// freedesktop application interface there, so that a second start, a launcher, a keyboard
// shortcut or tiktak-say reaches the clock already running instead of starting another.
//
//   Activate(a{sv})                 shows the clock, raises it and gives it the focus, on its
//                                   first command;
//   ActivateAction(s, av, a{sv})    "say-time" says the time now, or with one string "HH:MM" that
//                                   time; "alarms" shows the alarm list;
//   Open(as, a{sv})                 refused: the clock opens no files.
//
// Calls are answered on a thread of the service's own, so that a caller never waits for the
// program's thread; what they ask for is then done on the program's thread, as soon as it
// handles events. Calls that come before the clock is attached are answered once it is; once the
// clock is ending, every call is refused at once with EndingError, so that a clock started then
// knows to wait for the name rather than give way.
#pragma once

#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTime>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <future>
#include <optional>

class ClockService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static constexpr char BusName[] = "io.github.tiktak_clock.tiktak";
    static constexpr char ObjectPath[] = "/io/github/tiktak_clock/tiktak";
    static constexpr char Interface[] = "org.freedesktop.Application";
    // The refusal of a clock that is ending.
    static constexpr char EndingError[] = "io.github.tiktak_clock.tiktak.Error.Ending";

    // What the service asks of the clock: hasVoice on the service's thread, the others on the
    // thread that made the service.
    struct Clock
    {
        std::function<void()> show;                 // show and raise the clock
        std::function<bool()> hasVoice;             // false once preparing the voice has failed
        std::function<void(const QTime &)> sayTime; // an invalid time: the time now
        std::function<void()> showAlarms;           // the alarm list window
        // True once the clock has been asked to end, before its thread has got to it: from then
        // on calls are refused. Asked on the service's thread.
        std::function<bool()> ending;
    };

    enum class Claim {
        Owned,    // this process now owns the name
        Taken,    // another process owns it
        NoBus,    // there is no session bus to own it on
    };

    ClockService();
    // Leaves the bus; calls still waiting for the clock are refused.
    ~ClockService() override;

    // Puts the object on the session bus, then asks for the name, never queueing for it.
    Claim claim();
    // The same on the service's own thread, so that the caller can build its window meanwhile;
    // claimed() waits for the outcome. Once only, and only while the service's thread is free.
    void startClaim();
    Claim claimed();

    // From now on calls reach the clock; those that came before are answered now.
    void attach(Clock clock);

    // Leaves the bus, name and object, as the clock ends: calls made from now on find no clock,
    // and those on their way or waiting for the clock are refused at once, without asking it.
    void withdraw();

    // Whether a process owns the name on the session bus.
    static bool isRunning();
    // Calls `method` of the interface on the name's owner, never starting one through D-Bus
    // activation. True when it answered without an error; otherwise false, with why in *error
    // and, in *ending, whether the refusal was EndingError.
    static bool callRunning(const QString &method, const QVariantList &arguments, QString *error = nullptr,
                            int timeoutMs = 3000, bool *ending = nullptr);

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);
    Q_SCRIPTABLE void ActivateAction(const QString &name, const QVariantList &parameter,
                                     const QVariantMap &platformData);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platformData);

private:
    // What a call was refused for: the D-Bus error name and its message.
    struct Refusal
    {
        QString name;
        QString message;
    };
    // The answer to a call: a refusal, or what to do once the caller has its reply.
    struct Decision
    {
        std::optional<Refusal> refusal;
        std::function<void()> action;
    };

    // Answers the call being delivered, now or once the clock is attached.
    void answer(std::function<Decision()> decide);
    Decision decideAction(const QString &name, const QVariantList &parameter) const;

    QObject *m_home; // an object of the thread that made the service: the clock's thread
    QThread m_thread;
    QMutex m_mutex; // guards what follows, shared by both threads
    Clock m_clock;
    bool m_attached = false;
    bool m_withdrawn = false; // the clock is ending: no call waits any more
    bool m_registered = false;
    QList<std::function<void()>> m_waiting; // answers waiting for the clock
    std::future<Claim> m_claim;
};
