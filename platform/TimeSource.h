// The program's only way to read the wall clock, so that tests can set any date and time.
#pragma once

#include <QDateTime>
#include <functional>

class TimeSource
{
public:
    using Clock = std::function<QDateTime()>;

    // The current local date and time.
    static QDateTime now();
    // The milliseconds into the current second: as now().time().msec(), without looking up the
    // time zone (no zone is offset by a fraction of a second).
    static int msecInSecond();

    // Replaces the system clock (an empty clock restores it). Not thread-safe: set it before the
    // program's threads start reading the time.
    static void set(Clock clock);
};
