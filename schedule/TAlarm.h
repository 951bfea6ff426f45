// One alarm (a reminder): a time of day, a message, a sound switch and a repeat rule, with its
// due check and its section of the alarm file.
#pragma once

#include "platform/TDateTime.h"
#include "schedule/Reminder.h"

#include <QDateTime>
#include <QString>

#include <limits>
#include <optional>

class IniFile;

class TAlarm
{
public:
    // Repeat rule: 0 every day; 1..7 one weekday (1 Sunday .. 7 Saturday); 8 one date (the date
    // part of Time); 9 Monday to Friday; 10 Saturday and Sunday; any other value never, and it is
    // kept as it is.
    static constexpr quint16 EveryDay = 0;
    static constexpr quint16 OneDate = 8;
    static constexpr quint16 Workdays = 9, Weekends = 10;

    TAlarm();

    // This alarm for as long as the program runs, whatever is changed in it: what a reminder
    // put off comes from. Copies share it. Never saved.
    quint64 Id;
    bool Shown = false;   // the reminder was shown in the current due minute; never saved
    QString Message;
    TDateTime Time;       // time of day; for a one-date alarm also its date
    bool PlaySound = false;
    quint16 Recurring = 0;

    // How far the checks have come, never saved. CheckedMinute: the latest wall-clock minute
    // checked, counted from 1 January 1970 as the clock showed it, or NotChecked. A due minute
    // after it that no check saw (a sleep, a stopped process, a clock set forward, a zone further
    // east) is shown late. CheckedAt: the moment of the latest check, in milliseconds since the
    // epoch, and CheckedOffset the wall clock's offset from UTC then, in seconds. Both only move
    // forward: a wall clock that goes back while the moments go on (the end of summer time)
    // repeats minutes that were checked already, and they stay checked; a clock set back (the
    // moment goes back too) makes the minutes it repeats due again as they come, and nothing is
    // late until it passes CheckedAt once more. A zone further west (the zone now gives CheckedAt
    // a smaller offset than it had) takes CheckedMinute back with it: the minutes it repeats
    // were never checked in that zone, and are due again as they come.
    static constexpr qint64 NotChecked = std::numeric_limits<qint64>::min();
    qint64 CheckedMinute = NotChecked;
    qint64 CheckedAt = 0;
    int CheckedOffset = 0;

    // The check at the current time: CheckAlarm(TimeSource::now()).
    std::optional<Reminder> CheckAlarm();
    // Whether the alarm is due in the minute of `now`; gives its reminder once per due minute.
    // When minutes went by since the previous check and the alarm fell due in one of them, its
    // reminder for the latest of them is given, late, instead; a due minute of its own comes
    // first, and a late reminder leaves the current minute free to remind in time. Returns the
    // reminder to show, or nothing.
    std::optional<Reminder> CheckAlarm(const QDateTime &now);
    // An unticked line's alarm at a check: nothing is shown, and nothing that falls due while it
    // stays unticked is shown late afterwards. Shown stays as it is. Returns whether a due minute
    // was passed over, which must be kept as handled as if it had been shown.
    bool PassOver(const QDateTime &now);
    // Takes up from an earlier run of the clock that had shown every reminder due up to `moment`:
    // the next check shows, late, a due minute that came since, and what was due in the minute of
    // the moment counts as shown. A moment still to come holds until the clock passes it: nothing
    // before it is shown late.
    void ResumeFrom(const QDateTime &moment);
    // The minute of the day at which the alarm is due on `day`, or -1 when its rule does not have
    // it due that day. An alarm set inside the minutes that the change to summer time skips is due
    // in the first minute after them, also when the change skips midnight.
    int DueMinuteOn(const QDate &day) const;
    // The latest wall-clock minute (as CheckedMinute counts them) after `after` and before `before`,
    // both left out, in which the alarm was due; NotChecked when there is none.
    qint64 LatestDueBetween(qint64 after, qint64 before) const;

    // "hh:mm" immediately followed by the message.
    QString GetAlarmText() const;
    // The line as a screen reader reads it: the time, the message and the repeat rule, apart,
    // "09:30, Планёрка, по будням".
    QString GetSpokenText() const;
    // The repeat rule in words: "ежедневно", "по средам", "21 декабря 2026", "по будням".
    QString RuleText() const;
    // One section of the alarm file into the record; a "Time" or "Date" that does not convert
    // ends it with the conversion error.
    void LoadFromIni(const IniFile &ini, const QString &section);
    void SaveToIni(IniFile &ini, const QString &section) const;
    // Whether the two alarms are written to the file alike (Shown aside, the time to the minute).
    bool SameInFile(const TAlarm &other) const;
    // One text that is the same for two alarms exactly when SameInFile holds.
    QString FileKey() const;
    // The line under a reminder shown after its time: when it was due, said as seen at `now`.
    static QString LateLine(const QDateTime &due, const QDateTime &now);

private:
    // What its reminders are put off as.
    Reminder::Source source() const;
    // Whether the alarm is due in the minute of `now`.
    bool dueIn(const QDateTime &now) const;
    // The reminder in its due minute, once: Shown holds it until a check finds the alarm not due.
    std::optional<Reminder> remindInTime(const QDateTime &now);
    // Takes the check at `now` (the moment `instant`) as the latest: CheckedAt and CheckedOffset,
    // and CheckedMinute back by as much as the zone moved west since the previous check.
    void checkedAt(const QDateTime &now, qint64 instant);
};
