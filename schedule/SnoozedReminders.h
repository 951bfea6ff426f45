// The reminders put off (snoozed) from their boxes: each comes again, once, when its time has
// come, at the alarm check; one whose time passed while the clock slept or was not running comes
// at the next check, saying so. They are state, kept with the reminders' state, not alarms.
#pragma once

#include "schedule/Reminder.h"
#include "schedule/ReminderState.h"

#include <QDateTime>
#include <QList>

#include <functional>

// "In 10 minutes" is real time: while the clock runs it is counted on TimeSource::elapsed(), so
// that a wall clock set back or forward meanwhile (a correction, a machine that started with a
// time still to come) neither holds a reminder back nor brings it early; a sleep of the machine
// counts as time gone by. Between runs only the wall clock is left: what the file keeps is the
// wall-clock moment it is due, as the latest check of the run that put it off saw it. A later
// run takes that moment as it is and never writes another: it cannot tell a wall clock that
// starts wrong (in 2000, hours off) from one that is right, and a time reckoned from the one it
// started with would stay wrong once the clock is set right. Such a reminder comes when the wall
// clock reaches its moment, or at the first check after it.
class SnoozedReminders
{
public:
    // Puts the reminder off for `minutes` from `now`; alarmKey is its alarm as the file has it.
    void add(const Reminder::Source &source, int minutes, const QDateTime &now, const QString &alarmKey);
    // Gives, once each, those whose time has come by `now`, appended to `due` earliest first,
    // each with a line saying when it was put off (and, when it comes a minute or more after its
    // time, when it was due). The wall-clock moments of the others put off in this run follow
    // `now`. Returns whether the list changed so that the file must follow: one came, or the wall
    // clock moved a moment by a minute or more.
    bool check(const QDateTime &now, QList<Reminder> &due);
    // The alarm was deleted, or its line unticked: what was put off from it is dropped. Returns
    // whether there was any.
    bool dropFor(quint64 alarm);
    // Of alarms, only those for which `exists` holds are left: what was put off from the others
    // (gone from the list, the file changed by another writer) is dropped. Returns whether there
    // was any. What came from no alarm stays.
    bool keepOnly(const std::function<bool(quint64 alarm)> &exists);
    // The alarm was edited: what was put off from it now names it as it is, and comes with its
    // text and sound as they are now.
    void follow(quint64 alarm, const QString &alarmKey, const QString &text, bool sound);
    // Every entry's key as `keyOf` gives it for its alarm now (an entry of no alarm keeps its own).
    void rekeyAll(const std::function<QString(quint64 alarm)> &keyOf);
    // As kept from an earlier run; `find` gives the alarm of this run that a key names, or 0.
    // What was put off from an alarm that the file no longer holds as it was is dropped; what
    // came from no alarm (an empty key) stays.
    void restore(const QList<ReminderState::Snoozed> &kept, const std::function<quint64(const QString &)> &find);

    const QList<ReminderState::Snoozed> &entries() const { return m_entries; }

private:
    QList<ReminderState::Snoozed> m_entries;
};
