/*
 * Tests a time of day against a daily span, and carries that span and its switch to and from the
 * INI file. read() and write() must use the same key names, or saved settings are lost.
 */
#include "settings/QuietHours.h"

#include "platform/HourMinute.h"
#include "platform/IniFile.h"

namespace {

int minuteOfDay(const QTime &time)
{
    // Drops the seconds: 06:59:59 becomes 419, still before an end of 07:00 (420).
    return time.hour() * 60 + time.minute();
}

QTime readTime(const IniFile &ini, const QString &key, const QTime &byDefault)
{
    const QString text = ini.ReadString(QString::fromLatin1(QuietHours::Section), key, QString());
    return HourMinute::parse(text).value_or(byDefault);
}

} // namespace

bool QuietHours::contains(const QTime &time) const
{
    const int m = minuteOfDay(time), start = minuteOfDay(from), end = minuteOfDay(to);
    if (start == end)
        return true;
    if (start < end)
        return start <= m && m < end;
    // From 23:00 (1380) to 07:00 (420), 02:00 (120) passes the second test; noon (720) fails both.
    return m >= start || m < end; // across midnight
}

QString QuietHours::text(const QTime &time)
{
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QuietHours QuietHours::read(const IniFile &ini)
{
    // The defaults come from the member initialisers, so they are changed there alone.
    const QuietHours byDefault;
    const QString section = QString::fromLatin1(Section);
    QuietHours q;
    q.on = ini.ReadBool(section, QStringLiteral("On"), byDefault.on);
    q.from = readTime(ini, QStringLiteral("From"), byDefault.from);
    q.to = readTime(ini, QStringLiteral("To"), byDefault.to);
    return q;
}

void QuietHours::write(IniFile &ini) const
{
    const QString section = QString::fromLatin1(Section);
    ini.WriteBool(section, QStringLiteral("On"), on);
    ini.WriteString(section, QStringLiteral("From"), text(from));
    ini.WriteString(section, QStringLiteral("To"), text(to));
}
