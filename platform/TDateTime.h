// A date and a time of day in one value, as an alarm holds it: a whole number of days since
// 30 December 1899 (0 when the value is a time of day alone) and the milliseconds since midnight.
#pragma once

#include <QDate>
#include <QTime>

struct TDateTime
{
    qint64 day = 0;
    qint32 msecs = 0;

    static QDate epoch() { return QDate(1899, 12, 30); }

    static TDateTime fromTime(const QTime &t) { return {0, t.isValid() ? t.msecsSinceStartOfDay() : 0}; }
    static TDateTime fromDate(const QDate &d) { return {epoch().daysTo(d), 0}; }

    QDate date() const { return epoch().addDays(day); }
    QTime time() const { return QTime::fromMSecsSinceStartOfDay(msecs); }
    int hour() const { return msecs / 3600000; }
    int minute() const { return msecs / 60000 % 60; }

    // The whole-day part of one value with the time of day of another: "date + time".
    static TDateTime combine(const TDateTime &date, const TDateTime &time) { return {date.day, time.msecs}; }

    bool operator==(const TDateTime &) const = default;
};
