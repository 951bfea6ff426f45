// Simulated time: a wall clock read through TimeSource and timers driven by the time passing.
#include "SimulatedTime.h"

#include "platform/TimeSource.h"

#include <algorithm>

SimulatedTime::SimulatedTime(const QDateTime &start, quint32 seed)
    : m_startMsecs(start.toMSecsSinceEpoch())
    , m_random(seed)
{
    refresh();
    TimeSource::set([this] { return m_now; });
    // The time that passes, which setting the wall clock does not change.
    TimeSource::setElapsed([this] { return m_startMsecs + m_elapsed; });
}

SimulatedTime::~SimulatedTime()
{
    TimeSource::set({});
}

void SimulatedTime::every(int intervalMs, std::function<void()> handler)
{
    Timer &t = m_timers.emplace_back(Timer{intervalMs, m_elapsed, 0, false, std::move(handler)});
    // A program's timers were started at some moment before: the first firing can come at any
    // point of the first interval.
    t.ideal += 1 + qint64(m_random.bounded(intervalMs));
    t.next = t.ideal;
}

void SimulatedTime::aim(Timer &timer)
{
    // As Qt does: the next firing is one interval on, or one interval from now when the handler
    // ran past it (missed firings are not made up).
    timer.ideal += timer.interval;
    if (timer.ideal < m_elapsed)
        timer.ideal = m_elapsed + timer.interval;
    const qint64 drift = timer.interval / 20;
    timer.next = timer.ideal - drift + qint64(m_random.bounded(quint32(2 * drift + 1)));
}

void SimulatedTime::pass(qint64 ms)
{
    const qint64 target = m_elapsed + ms;
    for (;;) {
        Timer *due = nullptr;
        for (Timer &t : m_timers) {
            if (!t.running && t.next <= target && (!due || t.next < due->next))
                due = &t;
        }
        if (!due)
            break;
        // A firing that came due while the handler still ran happens as soon as it returns.
        m_elapsed = std::max(m_elapsed, due->next);
        refresh();
        aim(*due);
        due->running = true;
        due->handler();
        due->running = false;
    }
    m_elapsed = std::max(m_elapsed, target);
    refresh();
}

void SimulatedTime::passUntil(const QDateTime &wall)
{
    pass(m_now.msecsTo(wall));
}

void SimulatedTime::setClockBy(qint64 ms)
{
    m_setBy += ms;
    refresh();
}

void SimulatedTime::refresh()
{
    m_now = QDateTime::fromMSecsSinceEpoch(m_startMsecs + m_elapsed + m_setBy);
}
