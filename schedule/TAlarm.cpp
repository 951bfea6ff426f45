// The alarm's due rule, its display text and its keys in the alarm file.
#include "schedule/TAlarm.h"

#include "platform/DateText.h"
#include "platform/IniFile.h"
#include "platform/TimeSource.h"

#include <QLocale>
#include <QStringList>

#include <utility>

namespace {

// The alarm's weekday numbering, 1 Sunday .. 7 Saturday, from Qt's 1 Monday .. 7 Sunday.
int weekdayNumber(const QDate &date)
{
    return date.dayOfWeek() % 7 + 1;
}

constexpr int MinutesPerDay = 24 * 60;

const QDate &minuteEpoch()
{
    static const QDate epoch(1970, 1, 1);
    return epoch;
}

// A wall-clock minute as one number: minutes since 1 January 1970, as the clock showed them.
qint64 wallMinute(const QDate &day, int minuteOfDay)
{
    return minuteEpoch().daysTo(day) * MinutesPerDay + minuteOfDay;
}

int minuteOfDay(const QTime &t)
{
    return t.hour() * 60 + t.minute();
}

qint64 wallMinute(const QDateTime &t)
{
    return wallMinute(t.date(), minuteOfDay(t.time()));
}

QDate dayOf(qint64 minute)
{
    qint64 days = minute / MinutesPerDay;
    if (minute % MinutesPerDay < 0)
        --days;
    return minuteEpoch().addDays(days);
}

// How many times a check found the zone changed: what was worked out in one zone holds only there.
int &zoneChanges()
{
    static int changes = 0;
    return changes;
}

// The minutes of the day that the change to summer time skips on that day (the wall clock goes
// from 01:59 to 03:00, say), as minutes since midnight [first, end); empty on other days. Worked
// out once a day and zone: the checks ask every two seconds.
std::pair<int, int> skippedMinutes(const QDate &day)
{
    static QDate known;
    static int knownZone = 0;
    static std::pair<int, int> skipped;
    if (day != known || knownZone != zoneChanges()) {
        known = day;
        knownZone = zoneChanges();
        skipped = {0, 0};
        // A day that begins at midnight, with the offset from UTC it ends with, has no change of
        // time to look for; one whose midnight was skipped begins later.
        const QDateTime start = day.startOfDay();
        if (start.time() == QTime(0, 0) && start.offsetFromUtc() == day.endOfDay().offsetFromUtc())
            return skipped;
        int m = 0;
        const auto exists = [&day](int minute) {
            const QTime t(minute / 60, minute % 60);
            const QDateTime wall(day, t);
            return wall.isValid() && wall.time() == t;
        };
        while (m < MinutesPerDay && exists(m))
            ++m;
        const int first = m;
        while (m < MinutesPerDay && !exists(m))
            ++m;
        if (m > first)
            skipped = {first, m};
    }
    return skipped;
}

// The reminder's second line when it is shown after its minute: when it was due.
QString lateLine(qint64 due, const QDateTime &now)
{
    const QDate day = dayOf(due);
    const int minute = int(due - wallMinute(day, 0));
    return TAlarm::LateLine(QDateTime(day, QTime(minute / 60, minute % 60)), now);
}

} // namespace

TAlarm::TAlarm()
{
    static quint64 last = 0;
    Id = ++last;
}

QString TAlarm::LateLine(const QDateTime &due, const QDateTime &now)
{
    const QDate day = due.date();
    const qint64 daysAgo = day.daysTo(now.date());
    const QString when = daysAgo == 0 ? QStringLiteral("сегодня")
        : daysAgo == 1                ? QStringLiteral("вчера")
                                      : DateText::shortDate(day);
    return QStringLiteral("Пропущенное напоминание: %1 в %2").arg(when, due.time().toString(QStringLiteral("hh:mm")));
}

int TAlarm::DueMinuteOn(const QDate &day) const
{
    bool onDay = false;
    if (Recurring == EveryDay)
        onDay = true;
    else if (Recurring <= 7)
        onDay = weekdayNumber(day) == Recurring;
    else if (Recurring == OneDate)
        onDay = Time.day == TDateTime::fromDate(day).day;
    else if (Recurring == Workdays)
        onDay = day.dayOfWeek() <= Qt::Friday;
    else if (Recurring == Weekends)
        onDay = day.dayOfWeek() >= Qt::Saturday;
    if (!onDay)
        return -1;
    // An alarm set inside the hour that the change to summer time skips is due in the first
    // minute after it, rather than not at all that day.
    const int minute = Time.hour() * 60 + Time.minute();
    const auto [first, end] = skippedMinutes(day);
    return first <= minute && minute < end ? end : minute;
}

qint64 TAlarm::LatestDueBetween(qint64 after, qint64 before) const
{
    const auto dueOn = [this](const QDate &day) {
        const int minute = DueMinuteOn(day);
        return minute < 0 ? NotChecked : wallMinute(day, minute);
    };
    const auto inside = [&](qint64 minute) { return minute != NotChecked && after < minute && minute < before; };
    if (after >= before)
        return NotChecked;
    if (Recurring == OneDate) {
        const qint64 due = dueOn(Time.date());
        return inside(due) ? due : NotChecked;
    }
    if (Recurring > Weekends)
        return NotChecked;
    // The days from the last back to the first of the span; any eight days in a row hold every
    // weekday, so no rule needs more.
    const QDate first = dayOf(after);
    QDate day = dayOf(before);
    for (int n = 0; n < 8 && day >= first; ++n, day = day.addDays(-1)) {
        const qint64 due = dueOn(day);
        if (inside(due))
            return due;
    }
    return NotChecked;
}

std::optional<Reminder> TAlarm::CheckAlarm()
{
    return CheckAlarm(TimeSource::now());
}

bool TAlarm::dueIn(const QDateTime &now) const
{
    return DueMinuteOn(now.date()) == minuteOfDay(now.time());
}

std::optional<Reminder> TAlarm::remindInTime(const QDateTime &now)
{
    if (!dueIn(now)) {
        Shown = false;
        return std::nullopt;
    }
    if (Shown)
        return std::nullopt;
    // The checks go on while its box is open, and must not open a second one in this minute.
    Shown = true;
    return Reminder{GetAlarmText(), PlaySound, source()};
}

void TAlarm::checkedAt(const QDateTime &now, qint64 instant)
{
    // The offset the zone gives the previous check's moment now, against the one it had then.
    if (CheckedMinute != NotChecked) {
        const int offsetThen = now.addMSecs(CheckedAt - instant).offsetFromUtc();
        if (offsetThen != CheckedOffset)
            ++zoneChanges();
        if (offsetThen < CheckedOffset)
            CheckedMinute -= (CheckedOffset - offsetThen) / 60;
    }
    CheckedAt = instant;
    CheckedOffset = now.offsetFromUtc();
}

std::optional<Reminder> TAlarm::CheckAlarm(const QDateTime &now)
{
    const qint64 nowMinute = wallMinute(now);
    const qint64 instant = now.toMSecsSinceEpoch();
    // A clock set back: the minutes it repeats are due again as they come, and nothing is late.
    if (CheckedMinute != NotChecked && instant < CheckedAt)
        return remindInTime(now);
    checkedAt(now, instant);
    const qint64 previous = CheckedMinute;
    // The wall clock went back while time went on: the minutes it repeats were checked already.
    if (previous != NotChecked && nowMinute < previous)
        return std::nullopt;
    // Taken over before a reminder opens: the checks go on while its box is open, and must not
    // show the same late minute again.
    CheckedMinute = nowMinute;
    const bool minutesMissed = previous != NotChecked && nowMinute - previous >= 2;
    // A check in the minutes no check saw would have found the alarm not due in one of them.
    if (minutesMissed)
        Shown = false;
    // A due minute of its own comes first.
    if (!minutesMissed || dueIn(now))
        return remindInTime(now);
    Shown = false;
    const qint64 late = LatestDueBetween(previous, nowMinute);
    if (late == NotChecked)
        return std::nullopt;
    // Shown stays clear: the late reminder is for a minute gone by, and the next check may find
    // the alarm due in time.
    return Reminder{GetAlarmText() + QLatin1Char('\n') + lateLine(late, now), PlaySound, source()};
}

bool TAlarm::PassOver(const QDateTime &now)
{
    const qint64 nowMinute = wallMinute(now);
    const qint64 instant = now.toMSecsSinceEpoch();
    if (CheckedMinute != NotChecked && instant < CheckedAt)
        return false;
    checkedAt(now, instant);
    const qint64 previous = CheckedMinute;
    if (previous != NotChecked && nowMinute <= previous)
        return false;
    CheckedMinute = nowMinute;
    return dueIn(now) || (previous != NotChecked && LatestDueBetween(previous, nowMinute) != NotChecked);
}

void TAlarm::ResumeFrom(const QDateTime &moment)
{
    const QDateTime wall = moment.toLocalTime();
    CheckedMinute = wallMinute(wall);
    CheckedAt = moment.toMSecsSinceEpoch();
    CheckedOffset = wall.offsetFromUtc();
    Shown = dueIn(wall);
}

Reminder::Source TAlarm::source() const
{
    return Reminder::Source{Id, GetAlarmText(), PlaySound};
}

QString TAlarm::GetAlarmText() const
{
    return DateText::formatTime(Time) + Message;
}

QString TAlarm::GetSpokenText() const
{
    QStringList parts{DateText::formatTime(Time)};
    if (!Message.trimmed().isEmpty())
        parts << Message;
    parts << RuleText();
    return parts.join(QStringLiteral(", "));
}

QString TAlarm::RuleText() const
{
    static const char *const weekdays[] = {"по воскресеньям", "по понедельникам", "по вторникам", "по средам",
                                           "по четвергам", "по пятницам", "по субботам"};
    if (Recurring == EveryDay)
        return QStringLiteral("ежедневно");
    if (Recurring <= 7)
        return QString::fromUtf8(weekdays[Recurring - 1]);
    if (Recurring == OneDate)
        return QLocale(QLocale::Russian).toString(Time.date(), QStringLiteral("d MMMM yyyy"));
    if (Recurring == Workdays)
        return QStringLiteral("по будням");
    if (Recurring == Weekends)
        return QStringLiteral("по выходным");
    return QStringLiteral("никогда");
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

QString TAlarm::FileKey() const
{
    const QString date = Recurring == OneDate ? DateText::shortDate(Time.date()) : QString();
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(Recurring)
        .arg(Time.hour() * 60 + Time.minute())
        .arg(date, PlaySound ? QStringLiteral("1") : QStringLiteral("0"), Message);
}
