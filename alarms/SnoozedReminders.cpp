/*
 * Keeps the reminders put off in one list until check() finds them due, takes them out and shows
 * them. An entry is tied to its alarm by a number that holds for this run alone. The saved alarm
 * key finds that number again after a restart.
 */
#include "alarms/SnoozedReminders.h"

#include "alarms/TAlarm.h"

#include <QTime>

#include <algorithm>

void SnoozedReminders::add(const Reminder::Source &source, int minutes, const QDateTime &now, const QString &alarmKey)
{
    m_entries << ReminderState::Snoozed{now.toUTC().addSecs(qint64(minutes) * 60), now.toUTC(), source.sound,
                                        alarmKey, source.text, source.alarm};
}

bool SnoozedReminders::check(const QDateTime &now)
{
    QList<ReminderState::Snoozed> due;
    // The index stays put after a removal, since the next entry moves into the freed place.
    for (qsizetype i = 0; i < m_entries.size();) {
        if (m_entries[i].due <= now)
            due << m_entries.takeAt(i);
        else
            ++i;
    }
    std::stable_sort(due.begin(), due.end(), [](const auto &a, const auto &b) { return a.due < b.due; });
    // Taken off the list before its box opens: the checks go on while it is open.
    for (const ReminderState::Snoozed &s : due) {
        const QDateTime snoozedAt = s.snoozedAt.toLocalTime();
        QString text = s.text + QStringLiteral("\nОтложено в ") + snoozedAt.time().toString(QStringLiteral("hh:mm"));
        // Due at 10:00:00, a check at 10:00:59 adds no line; one at 10:01:00 does.
        if (s.due.secsTo(now) >= 60)
            text += QLatin1Char('\n') + TAlarm::LateLine(s.due.toLocalTime(), now.toLocalTime());
        // The source carries the bare text, so a reminder put off again does not gather these
        // added lines.
        Reminder::show(text, s.sound, Reminder::Source{s.alarm, s.text, s.sound});
    }
    return !due.isEmpty();
}

bool SnoozedReminders::dropFor(quint64 alarm)
{
    // 0 marks entries without an alarm in this run; matching it would drop them all.
    if (alarm == 0)
        return false;
    return m_entries.removeIf([alarm](const ReminderState::Snoozed &s) { return s.alarm == alarm; }) > 0;
}

void SnoozedReminders::rekey(quint64 alarm, const QString &alarmKey)
{
    for (ReminderState::Snoozed &s : m_entries) {
        if (alarm != 0 && s.alarm == alarm)
            s.alarmKey = alarmKey;
    }
}

void SnoozedReminders::restore(const QList<ReminderState::Snoozed> &kept, const std::function<quint64(const QString &)> &find)
{
    // This replaces the whole list, so anything put off earlier in this run would be lost.
    m_entries = kept;
    for (ReminderState::Snoozed &s : m_entries)
        s.alarm = find(s.alarmKey);
}
