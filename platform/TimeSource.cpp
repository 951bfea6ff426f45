/*
 * Both readers ask one shared clock, falling back to the system's while it is empty.
 */
#include "platform/TimeSource.h"

namespace {
TimeSource::Clock &installedClock()
{
    // Built at first use, whatever the order of static initialisation.
    static TimeSource::Clock c;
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

void TimeSource::set(Clock c)
{
    installedClock() = std::move(c);
}
