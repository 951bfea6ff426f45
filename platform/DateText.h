// Time and date as text in the alarm file and the alarm editor. Times are written "hh:mm" and
// dates in the Russian short form dd.MM.yyyy whatever the user's locale, so that a change of locale
// never changes what a file means and no two-digit year is ever written.
#pragma once

#include "platform/TDateTime.h"

#include <QString>

class DateText
{
public:
    // "hh:mm", two digits each.
    static QString formatTime(const TDateTime &value);
    // "hh:mm:ss": the time of day with its seconds.
    static QString longTime(const QTime &time);
    // "dd.MM.yyyy".
    static QString shortDate(const QDate &date);

    // A time of day: blanks are skipped anywhere between the parts; an hour of one or two
    // digits, ':', a minute of one or two digits, and optionally ':' and seconds. Throws
    // PlatformError("'<text>' is not a valid time") otherwise or when a part is out of range.
    static TDateTime StrToTime(const QString &text);

    // A date d.M.yyyy (one or two digits for day and month, blanks around the parts skipped); a
    // year of one or two digits is taken within 50 years of today, as Windows did. Throws
    // PlatformError("'<text>' is not a valid date") otherwise or when the date does not exist.
    static TDateTime StrToDate(const QString &text);
};
