#include "schedule/SnoozedReminders.h"

#include "platform/TimeSource.h"
#include "schedule/TAlarm.h"

#include <QTime>

#include <algorithm>
#include <cstdlib>

void SnoozedReminders::add(const Reminder::Source &source, int minutes, const QDateTime &now, const QString &alarmKey)
{
    const qint64 length = qint64(minutes) * 60 * 1000;
    m_entries << ReminderState::Snoozed{now.toUTC().addMSecs(length), now.toUTC(), source.sound, alarmKey,
                                        source.text, source.alarm, TimeSource::elapsed() + length};
}

bool SnoozedReminders::check(const QDateTime &now, QList<Reminder> &reminders)
{
    const qint64 elapsed = TimeSource::elapsed();
    bool changed = false;
    // Each one come, with how long ago it was due.
    QList<std::pair<ReminderState::Snoozed, qint64>> due;
    for (qsizetype i = 0; i < m_entries.size();) {
        ReminderState::Snoozed &s = m_entries[i];
        const qint64 late = s.fromFile ? s.due.msecsTo(now) : elapsed - s.deadline;
        if (late >= 0) {
            changed = true;
            due.append({m_entries.takeAt(i), late});
            continue;
        }
        // Where the wall clock now puts it, for the next run.
        if (!s.fromFile) {
            const QDateTime moment = now.toUTC().addMSecs(s.deadline - elapsed);
            if (std::abs(moment.msecsTo(s.due)) >= 60 * 1000)
                changed = true;
            s.due = moment;
        }
        ++i;
    }
    std::stable_sort(due.begin(), due.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    // Taken off the list before its box opens: the checks go on while it is open.
    for (const auto &[s, late] : std::as_const(due)) {
        const QDateTime snoozedAt = s.snoozedAt.toLocalTime();
        QString text = s.text + QStringLiteral("\nОтложено в ") + snoozedAt.time().toString(QStringLiteral("hh:mm"));
        if (late >= 60 * 1000)
            text += QLatin1Char('\n') + TAlarm::LateLine(now.addMSecs(-late).toLocalTime(), now.toLocalTime());
        reminders << Reminder{text, s.sound, Reminder::Source{s.alarm, s.text, s.sound}};
    }
    return changed;
}

bool SnoozedReminders::dropFor(quint64 alarm)
{
    if (alarm == 0)
        return false;
    return m_entries.removeIf([alarm](const ReminderState::Snoozed &s) { return s.alarm == alarm; }) > 0;
}

bool SnoozedReminders::keepOnly(const std::function<bool(quint64 alarm)> &exists)
{
    return m_entries.removeIf([&exists](const ReminderState::Snoozed &s) { return s.alarm != 0 && !exists(s.alarm); })
        > 0;
}

void SnoozedReminders::follow(quint64 alarm, const QString &alarmKey, const QString &text, bool sound)
{
    for (ReminderState::Snoozed &s : m_entries) {
        if (alarm != 0 && s.alarm == alarm) {
            s.alarmKey = alarmKey;
            s.text = text;
            s.sound = sound;
        }
    }
}

void SnoozedReminders::rekeyAll(const std::function<QString(quint64 alarm)> &keyOf)
{
    for (ReminderState::Snoozed &s : m_entries) {
        if (s.alarm != 0)
            s.alarmKey = keyOf(s.alarm);
    }
}

void SnoozedReminders::restore(const QList<ReminderState::Snoozed> &kept, const std::function<quint64(const QString &)> &find)
{
    m_entries.clear();
    for (ReminderState::Snoozed s : kept) {
        s.alarm = s.alarmKey.isEmpty() ? 0 : find(s.alarmKey);
        if (!s.alarmKey.isEmpty() && s.alarm == 0)
            continue; // its alarm is gone (deleted, or changed by hand, while the clock was off)
        // Its moment is the word of the run that put it off, on the wall clock: a deadline
        // reckoned from this run's wall clock at the start would be as wrong as that clock.
        s.fromFile = true;
        m_entries << s;
    }
}
