/*
 * Finds the colon, checks the length against its position, then reads both sides digit by digit
 * and checks their ranges.
 */
#include "platform/HourMinute.h"

std::optional<QTime> HourMinute::parse(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    // "7:05" has its colon at 1 and size 4, "17:05" at 2 and size 5; "7:5" fails.
    if (colon < 1 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    const auto number = [](QStringView digits) -> int {
        int value = 0;
        for (const QChar c : digits) {
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    const int hour = number(text.first(colon));
    const int minute = number(text.sliced(colon + 1));
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return QTime(hour, minute);
}
