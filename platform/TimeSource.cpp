#include "platform/TimeSource.h"

namespace {
TimeSource::Clock &installedClock()
{
    static TimeSource::Clock c;
    return c;
}
} // namespace

QDateTime TimeSource::now()
{
    const Clock &c = installedClock();
    return c ? c() : QDateTime::currentDateTime();
}

void TimeSource::set(Clock c)
{
    installedClock() = std::move(c);
}
