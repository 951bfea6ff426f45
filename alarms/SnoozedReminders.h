// The reminders put off (snoozed) from their boxes: each comes again, once, when its time has
// come, at the alarm check; one whose time passed while the clock slept or was not running comes
// at the next check, saying so. They are state, kept with the reminders' state, not alarms.
#pragma once

#include "alarms/ReminderState.h"
#include "alarms/Reminder.h"

#include <QDateTime>
#include <QList>

#include <functional>

class SnoozedReminders
{
public:
    // The lengths the reminder box offers, in minutes.
    static constexpr int Choices[] = {5, 10, 15, 30, 60};

    // Puts the reminder off for `minutes` from `now`; alarmKey is its alarm as the file has it.
    void add(const Reminder::Source &source, int minutes, const QDateTime &now, const QString &alarmKey);
    // Shows, once each, those whose time has come by `now`, earliest first, each with a line
    // saying when it was put off (and, when it comes a minute or more after its time, when it
    // was due). Returns whether one was shown.
    bool check(const QDateTime &now);
    // The alarm was deleted: what was put off from it is dropped. Returns whether there was any.
    bool dropFor(quint64 alarm);
    // The alarm was edited: what was put off from it now names it as it is.
    void rekey(quint64 alarm, const QString &alarmKey);
    // As kept from an earlier run; `find` gives the alarm of this run that a key names, or 0.
    void restore(const QList<ReminderState::Snoozed> &kept, const std::function<quint64(const QString &)> &find);

    const QList<ReminderState::Snoozed> &entries() const { return m_entries; }

private:
    QList<ReminderState::Snoozed> m_entries;
};
