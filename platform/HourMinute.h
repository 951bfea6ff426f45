// A time of day as the user gives it to be said: "HH:MM" from 00:00 to 23:59, the hour with one
// digit or two, the minute with two; nothing else (no blanks, no seconds, ASCII digits only). The
// one reader of that form, for tiktak-say's argument and the clock's say-time request.
#pragma once

#include <QStringView>
#include <QTime>

#include <optional>

class HourMinute
{
public:
    // The time, or nothing when the text is not in that form or out of range.
    static std::optional<QTime> parse(QStringView text);
};
