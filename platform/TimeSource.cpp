/*
 * Answers every question about the time from an installed replacement when there is one and from
 * the system otherwise, with the two replacements held in function-local statics that all the
 * calls share.
 */
#include "platform/TimeSource.h"

#include <time.h>

namespace {
TimeSource::Clock &installedClock()
{
    static TimeSource::Clock c;
    return c;
}

TimeSource::ElapsedClock &installedElapsed()
{
    static TimeSource::ElapsedClock c;
    return c;
}
} // namespace

QDateTime TimeSource::now()
{
    const Clock &c = installedClock();
    return c ? c() : QDateTime::currentDateTime();
}

int TimeSource::msecInSecond()
{
    const Clock &c = installedClock();
    return c ? c().time().msec() : int(QDateTime::currentMSecsSinceEpoch() % 1000);
}

qint64 TimeSource::elapsed()
{
    if (const ElapsedClock &e = installedElapsed())
        return e();
    if (const Clock &c = installedClock())
        return c().toMSecsSinceEpoch();
    timespec t{};
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    // Cut to whole milliseconds: 12 s and 345678901 ns give 12345.
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void TimeSource::set(Clock c)
{
    installedClock() = std::move(c);
    installedElapsed() = {};
}

void TimeSource::setElapsed(ElapsedClock c)
{
    installedElapsed() = std::move(c);
}
