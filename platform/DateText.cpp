/*
 * Turns times and dates into fixed-width text and back. Both parsers use numbers() to split the
 * text and count the digits of each part, then check counts and ranges themselves and throw
 * PlatformError for what does not fit. Years of one or two digits also depend on the current date
 * from TimeSource.
 */
#include "platform/DateText.h"

#include "platform/PlatformError.h"
#include "platform/TimeSource.h"

#include <optional>

namespace {

// Reads the text as numbers split by one separator character, blanks allowed around every part.
// Gives the numbers, or nothing when a part has no digit, more than four digits, or anything else
// stands between them.
std::optional<QList<int>> numbers(const QString &text, QChar separator, int least, int most, QList<int> *digitCounts)
{
    QList<int> values;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
            ++i;
    };
    for (;;) {
        skipBlanks();
        int value = 0, count = 0;
        while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
            // Four digits at most keep the value within 9999, so it cannot overflow.
            if (++count > 4)
                return std::nullopt;
            value = value * 10 + (text[i].unicode() - '0');
            ++i;
        }
        if (count == 0)
            return std::nullopt;
        values.append(value);
        digitCounts->append(count);
        skipBlanks();
        // The text may end only after a number: "12:" goes round once more and fails for want of a
        // digit.
        if (i == text.size())
            break;
        // With most at 3, "1:2:3:4" is refused at its third colon.
        if (text[i] != separator || values.size() == most)
            return std::nullopt;
        ++i;
    }
    if (values.size() < least)
        return std::nullopt;
    return values;
}

} // namespace

QString DateText::formatTime(const TDateTime &value)
{
    // Seconds are dropped: 13:45:10 gives "13:45".
    return QStringLiteral("%1:%2")
        .arg(value.hour(), 2, 10, QLatin1Char('0'))
        .arg(value.minute(), 2, 10, QLatin1Char('0'));
}

QString DateText::longTime(const QTime &time)
{
    return QStringLiteral("%1:%2:%3")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

QString DateText::shortDate(const QDate &date)
{
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

TDateTime DateText::StrToTime(const QString &text)
{
    QList<int> digitCounts;
    const auto parts = numbers(text, QLatin1Char(':'), 2, 3, &digitCounts);
    // parts is tested first, because after a failed split digitCounts may hold too few entries to
    // index.
    if (!parts || digitCounts[0] > 2 || digitCounts[1] > 2 || (parts->size() == 3 && digitCounts[2] > 2)
        || (*parts)[0] > 23 || (*parts)[1] > 59 || (parts->size() == 3 && (*parts)[2] > 59))
        throw PlatformError(QStringLiteral("'%1' is not a valid time").arg(text));
    const int seconds = parts->size() == 3 ? (*parts)[2] : 0;
    return TDateTime::fromTime(QTime((*parts)[0], (*parts)[1], seconds));
}

TDateTime DateText::StrToDate(const QString &text)
{
    QList<int> digitCounts;
    const auto parts = numbers(text, QLatin1Char('.'), 3, 3, &digitCounts);
    QDate date;
    // A year may have one, two or four digits; three are refused.
    if (parts && digitCounts[0] <= 2 && digitCounts[1] <= 2 && digitCounts[2] != 3) {
        int year = (*parts)[2];
        if (digitCounts[2] <= 2) {
            const int thisYear = TimeSource::now().date().year();
            // Starts in the current century, then moves by 100 years if that is more than 50 years
            // away. In 2026, "76" stays 2076 while "80" becomes 1980; in 2080, "10" becomes 2110.
            year += thisYear / 100 * 100;
            if (year < thisYear - 50)
                year += 100;
            else if (year > thisYear + 50)
                year -= 100;
        }
        date = QDate(year, (*parts)[1], (*parts)[0]);
    }
    // A failed split leaves date null and a day such as 31.02.2026 makes it invalid, so both are
    // refused here.
    if (!date.isValid() || date.year() < 1)
        throw PlatformError(QStringLiteral("'%1' is not a valid date").arg(text));
    return TDateTime::fromDate(date);
}
