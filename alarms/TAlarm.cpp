// The alarm's due rule, its display text and its keys in the alarm file.
#include "alarms/TAlarm.h"

#include "alarms/Reminder.h"
#include "platform/DateText.h"
#include "platform/IniFile.h"
#include "platform/TimeSource.h"

#include <utility>

namespace {

// The alarm's weekday numbering, 1 Sunday .. 7 Saturday, from Qt's 1 Monday .. 7 Sunday.
int weekdayNumber(const QDate &date)
{
    return date.dayOfWeek() % 7 + 1;
}

// The minutes of the day that the change to summer time skips on that day (the wall clock goes
// from 01:59 to 03:00, say), as minutes since midnight [first, end); empty on other days. Worked
// out once a day: the checks ask every two seconds.
std::pair<int, int> skippedMinutes(const QDate &day)
{
    static QDate known;
    static std::pair<int, int> skipped;
    if (day != known) {
        known = day;
        skipped = {0, 0};
        int m = 0;
        const auto exists = [&day](int minute) {
            const QTime t(minute / 60, minute % 60);
            const QDateTime wall(day, t);
            return wall.isValid() && wall.time() == t;
        };
        while (m < 24 * 60 && exists(m))
            ++m;
        const int first = m;
        while (m < 24 * 60 && !exists(m))
            ++m;
        if (m > first)
            skipped = {first, m};
    }
    return skipped;
}

} // namespace

void TAlarm::CheckAlarm()
{
    const QTime now = TimeSource::now().time();
    const int nowMinute = now.hour() * 60 + now.minute();
    const int alarmMinute = Time.hour() * 60 + Time.minute();
    // An alarm set inside the hour that the change to summer time skips is due in the first
    // minute after it, rather than not at all that day.
    const auto skippedToNow = [&] {
        if (alarmMinute > nowMinute)
            return false;
        const auto [first, end] = skippedMinutes(TimeSource::now().date());
        return nowMinute == end && first <= alarmMinute && alarmMinute < end;
    };
    bool due = false;
    if (nowMinute == alarmMinute || skippedToNow()) {
        // Today's date is read on its own, after the time of day.
        if (Recurring == EveryDay)
            due = true;
        else if (Recurring <= 7)
            due = weekdayNumber(TimeSource::now().date()) == Recurring;
        else if (Recurring == OneDate)
            due = Time.day == TDateTime::fromDate(TimeSource::now().date()).day;
    }
    if (!due) {
        Shown = false;
        return;
    }
    if (Shown)
        return;
    // Set before the reminder opens: the checks go on while its box is open, and must not open a
    // second one in this minute.
    Shown = true;
    Reminder::show(GetAlarmText(), PlaySound);
}

QString TAlarm::GetAlarmText() const
{
    return DateText::formatTime(Time) + Message;
}

void TAlarm::LoadFromIni(const IniFile &ini, const QString &section)
{
    Message = ini.ReadString(section, QStringLiteral("Message"), QStringLiteral("Reminder !"));
    Time = DateText::StrToTime(ini.ReadString(section, QStringLiteral("Time"),
                                              DateText::longTime(TimeSource::now().time())));
    PlaySound = ini.ReadBool(section, QStringLiteral("PlaySound"), true);
    // Only the low 16 bits count: 65544 is 8, -1 is 65535.
    Recurring = quint16(ini.ReadInteger(section, QStringLiteral("Recurring"), 0));
    if (Recurring == OneDate) {
        const TDateTime date = DateText::StrToDate(ini.ReadString(section, QStringLiteral("Date"),
                                                                  DateText::shortDate(TimeSource::now().date())));
        Time = TDateTime::combine(date, Time);
    }
}

void TAlarm::SaveToIni(IniFile &ini, const QString &section) const
{
    ini.WriteString(section, QStringLiteral("Message"), Message);
    ini.WriteString(section, QStringLiteral("Time"), DateText::formatTime(Time));
    ini.WriteBool(section, QStringLiteral("PlaySound"), PlaySound);
    ini.WriteInteger(section, QStringLiteral("Recurring"), Recurring);
    if (Recurring == OneDate)
        ini.WriteString(section, QStringLiteral("Date"), DateText::shortDate(Time.date()));
}

bool TAlarm::SameInFile(const TAlarm &other) const
{
    const auto minuteOf = [](const TDateTime &t) { return t.hour() * 60 + t.minute(); };
    return Message == other.Message && minuteOf(Time) == minuteOf(other.Time) && PlaySound == other.PlaySound
        && Recurring == other.Recurring && (Recurring != OneDate || Time.day == other.Time.day);
}
