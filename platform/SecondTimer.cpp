#include "platform/SecondTimer.h"

#include "platform/TimeSource.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

// The one timer behind all second timers.
class SecondTicks
{
public:
    static void add(SecondTimer *t)
    {
        if (std::find(s_timers.begin(), s_timers.end(), t) == s_timers.end())
            s_timers.push_back(t);
        if (!s_driver) {
            s_driver = new QTimer(QCoreApplication::instance());
            s_driver->setSingleShot(true);
            s_driver->setTimerType(Qt::PreciseTimer);
            QObject::connect(s_driver, &QTimer::timeout, [] { fire(); });
        }
        if (!s_driver->isActive())
            aim();
    }

    static void remove(SecondTimer *t)
    {
        s_timers.erase(std::remove(s_timers.begin(), s_timers.end(), t), s_timers.end());
        if (s_timers.empty() && s_driver)
            s_driver->stop();
    }

private:
    // A few milliseconds past the next whole second, so that the second shown is the new one.
    static void aim() { s_driver->start(1000 - TimeSource::msecInSecond() + 3); }

    static void fire()
    {
        // Aimed again before anything runs: a timeout that enters an event loop of its own (a
        // speech, a dialog) does not hold up the other timers' next ticks. (A restarted timer
        // fires in a nested loop; a timer still in its own handler would not.)
        aim();
        const quint64 pass = ++s_passes;
        std::vector<QPointer<SecondTimer>> timers(s_timers.begin(), s_timers.end());
        for (const QPointer<SecondTimer> &t : timers) {
            // Once a later tick has come meanwhile, the rest have had it: this one is dropped.
            if (s_passes != pass)
                break;
            if (t && t->m_active)
                t->tick();
        }
    }

    static inline std::vector<SecondTimer *> s_timers;
    static inline QPointer<QTimer> s_driver;
    static inline quint64 s_passes = 0;
};

SecondTimer::SecondTimer(int intervalMs, QObject *parent)
    : QObject(parent)
    , m_intervalMs(intervalMs)
{
}

SecondTimer::~SecondTimer()
{
    SecondTicks::remove(this);
}

void SecondTimer::start()
{
    m_seconds = 0;
    m_active = true;
    SecondTicks::add(this);
}

void SecondTimer::stop()
{
    m_active = false;
    SecondTicks::remove(this);
}

void SecondTimer::setInterval(int ms)
{
    m_intervalMs = ms;
    m_seconds = 0;
}

void SecondTimer::tick()
{
    if (m_running)
        return;
    if (++m_seconds < std::max(1, (m_intervalMs + 500) / 1000))
        return;
    m_seconds = 0;
    const QPointer<SecondTimer> self(this);
    m_running = true;
    Q_EMIT timeout();
    if (self)
        m_running = false;
}
