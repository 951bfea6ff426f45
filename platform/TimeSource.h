// The program's only way to read the wall clock, so that tests can set any date and time.
#pragma once

#include <QDateTime>
#include <functional>

class TimeSource
{
public:
    using Clock = std::function<QDateTime()>;
    using ElapsedClock = std::function<qint64()>;

    // The current local date and time.
    static QDateTime now();
    // The milliseconds into the current second: as now().time().msec(), without looking up the
    // time zone (no zone is offset by a fraction of a second).
    static int msecInSecond();
    // Milliseconds of real time on a clock that only goes forward, whatever is done to the wall
    // clock, and counts a sleep of the machine too (the boot-time clock); its zero is arbitrary.
    // How long "in 10 minutes" is while the program runs. With a clock installed by set() and no
    // elapsed clock of its own, the installed wall clock's milliseconds since the epoch stand for
    // it: time passes as that clock shows.
    static qint64 elapsed();

    // Replaces the system clock (an empty clock restores it), and drops an elapsed clock set
    // before. Not thread-safe: set it before the program's threads start reading the time.
    static void set(Clock clock);
    // Replaces the elapsed clock (an empty one: as set() left it). Not thread-safe either.
    static void setElapsed(ElapsedClock clock);
};
