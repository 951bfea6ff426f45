// Time that passes only when told to: the wall clock the program reads, and the timers that fire as
// it passes, so that a week runs in seconds.
#pragma once

#include <QDateTime>
#include <QRandomGenerator>

#include <deque>
#include <functional>

class SimulatedTime
{
public:
    // The wall clock starts at `start` (local time) and is what TimeSource::now() gives from now
    // on, until this object goes. The seed chooses the timers' phases and drift.
    explicit SimulatedTime(const QDateTime &start, quint32 seed = 1);
    ~SimulatedTime();
    SimulatedTime(const SimulatedTime &) = delete;
    SimulatedTime &operator=(const SimulatedTime &) = delete;

    QDateTime now() const { return m_now; }

    // A handler run as a running QTimer of the interval would run it: first within one interval
    // from now, then every interval, each firing up to 5 % early or late as a coarse timer may be.
    // A firing falls due only after the handler's previous run has returned.
    void every(int intervalMs, std::function<void()> handler);

    // Lets the time pass, running the handlers as they fall due. A handler may let time pass
    // itself (speech does): the other timers then fire meanwhile, as they would at the points
    // where a handler lets messages through.
    void pass(qint64 ms);
    // Lets the time pass until the wall clock shows `wall` (which must be ahead of it).
    void passUntil(const QDateTime &wall);

    // Sets the wall clock forward or back (a user, or a time service, setting the system clock).
    // The time that passes, and with it the timers, goes on unaffected.
    void setClockBy(qint64 ms);

private:
    struct Timer
    {
        qint64 interval;
        qint64 ideal;  // where an exact timer would fire next
        qint64 next;   // where this one will
        bool running;
        std::function<void()> handler;
    };

    void aim(Timer &timer);
    void refresh();

    qint64 m_startMsecs;  // the wall clock at the start, ms since the epoch
    qint64 m_elapsed = 0; // the time passed since the start, by a monotonic clock
    qint64 m_setBy = 0;   // what the clock was set by
    QDateTime m_now;
    std::deque<Timer> m_timers;
    QRandomGenerator m_random;
};
