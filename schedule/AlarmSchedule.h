// The alarms as the clock keeps them while it runs: the records and whether each is on, the alarm
// file they come from and go to (followed when another writer changes it), the checks that find
// the reminders due, the reminders put off, and the state file that carries what was reminded
// over to the next run. No window: the alarm list shows it, the program shows its reminders and
// its faults.
#pragma once

#include "schedule/AlarmChanges.h"
#include "schedule/AlarmFile.h"
#include "schedule/Reminder.h"
#include "schedule/ReminderState.h"
#include "schedule/SnoozedReminders.h"
#include "schedule/TAlarm.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <vector>

class SecondTimer;

class AlarmSchedule : public QObject
{
    Q_OBJECT

public:
    // Every 2 s, from start() to the end, whether or not the list is shown.
    static constexpr int CheckIntervalMs = 2000;

    explicit AlarmSchedule(QString alarmFile = ConfigDir::filePath(QStringLiteral("Alarms.ini")),
                           QString stateFile = StateDir::filePath(QStringLiteral("reminders")),
                           QObject *parent = nullptr);
    // Runs finish() if the program has not.
    ~AlarmSchedule() override;

    // The reading pass: every alarm of the file becomes a record, on. Then what the state file
    // keeps of the last run: the first check shows, late, what fell due since, and what was put
    // off then comes as it would have, from the alarm the file still holds as it was. Returns the
    // faults to tell the user of (AlarmFile::read). Once, before the first check. Changes that an
    // exit could not write (keptChangesFileName) are made again on what the file holds, and
    // written to it.
    QStringList load();
    // Starts the checks on their timer.
    void start();
    // The timer that drives check(), for those who run their own time.
    SecondTimer *checkTimer() const { return m_timer; }

    // The records, in list order.
    int count() const { return int(m_entries.size()); }
    const TAlarm &alarm(int index) const { return m_entries.at(size_t(index)).alarm; }
    // An alarm that is off is passed over by the checks: nothing of it is shown, not even late
    // once it is on again. Every alarm is on at start; that it is off is never saved. Turned off,
    // what was put off from it is dropped.
    bool isOn(int index) const { return m_entries.at(size_t(index)).on; }
    void setOn(int index, bool on);
    // The record that has this Id, or -1.
    int indexOf(quint64 id) const;

    // The changes, each written to the file at once (a file another writer changed meanwhile is
    // read first and the change made on it); a write that fails is reported by fault() and tried
    // again with the next change and at the end. add appends a new alarm (not a copy of a record:
    // copies share their Id), on, and gives its index, the file read again included. edit takes
    // what the file holds of `after` (message, time, sound, rule); the record keeps its reminders'
    // state and what was put off from it, which comes with the new text and sound. remove drops
    // what was put off from it too.
    int add(const TAlarm &alarm);
    void edit(int index, const TAlarm &after);
    void remove(int index);

    // While a record is being edited, the file is not read again: a change another writer made
    // meanwhile is taken when the editing ends (after the edit, if any, was made).
    void setEditing(bool editing);
    bool editing() const { return m_editing; }
    // Reads the alarm file again if another writer has changed it since it was last read or
    // written; later while a record is being edited. The watcher calls it once the file settles.
    void followFile();

    // The record of `index` as the state file names it between runs: its TAlarm::FileKey,
    // followed by "\n2", "\n3"... for the second, third... record that the file holds alike, so
    // that each of several identical alarms keeps what was put off from it.
    QString keyOf(int index) const { return m_entries.at(size_t(index)).key; }
    // The key of the record of this run with that Id, or an empty one when none is.
    QString keyOfAlarm(quint64 id) const;
    // The record of this run that a key names (its Id), or 0.
    quint64 alarmOfKey(const QString &key) const;

    // One check at `now` over every record and the reminders put off: each reminder due comes as
    // reminderDue(), then checked(). check() is the check at TimeSource::now().
    void check();
    void check(const QDateTime &now);
    // The moment up to which every reminder due has been given (or passed over on an alarm that
    // is off): the latest check, or the moment resumed from while the clock has not passed it
    // yet; it never goes back. Invalid before the first check.
    QDateTime checkedUpTo() const { return m_checkedUpTo; }

    // The answer "put it off for `minutes`" to a reminder: it comes again then. Kept in the state
    // file at once, so that a crash loses none. A reminder whose alarm was deleted meanwhile is
    // not put off.
    void snooze(const Reminder::Source &source, int minutes);
    const SnoozedReminders &snoozed() const { return m_snoozed; }

    // The end: the writing pass when there are changes the file does not hold yet, otherwise the
    // state file alone; runs once. Changes the alarm file does not take are kept in
    // keptChangesFileName, for the next start. Returns what could not be written, and whether the
    // changes were kept or are lost, for the program to tell (no event loop is left by then), or
    // an empty text.
    QString finish();

    QString fileName() const { return m_file.FileName(); }
    QString stateFileName() const { return m_state.FileName(); }
    // "unwritten-alarms.ini" beside the state file.
    QString keptChangesFileName() const;

Q_SIGNALS:
    // A reminder fell due, at a check.
    void reminderDue(const Reminder &reminder);
    // A check has run; `handled` when it gave a reminder or passed over a due one.
    void checked(bool handled);
    // The records, or whether one is on, changed: added, edited, removed, or read again.
    void changed();
    // Something the user must be told of: an alarm the file read again does not hold readably,
    // a file that cannot be written.
    void fault(const QString &message);

private:
    struct Entry
    {
        TAlarm alarm;
        bool on = true;
        QString key; // keyOf(): follows every change of the list
    };

    void refreshKeys();
    // Writes the whole list; throws PlatformError when it cannot.
    void save();
    // save(), its failure reported.
    void trySave();
    // The alarms as the file holds them now, with the unsaved changes made on them.
    void readAgain();
    // The list as read from the file again: a record that the file still holds keeps whether it
    // is on and its reminders' state; a new one comes on.
    void replaceAlarms(std::vector<std::unique_ptr<TAlarm>> alarms);
    void resumeFrom(const QDateTime &moment);
    void watch();
    // Keeps the moment of the latest check as handled: after the first check, when a reminder
    // was given or a due one on an alarm that is off passed over, when the alarm file was written
    // and at the end; never on a timer of its own.
    void saveState();

    std::vector<Entry> m_entries;
    AlarmFile m_file;
    // The adds, edits and removals made since the alarm file was last written.
    AlarmChanges m_unsaved;
    SnoozedReminders m_snoozed;
    ReminderState m_state;
    SecondTimer *m_timer;
    QFileSystemWatcher m_watcher;
    // Editors and our own writer replace the file in several steps: read it once they are done.
    QTimer m_settle;
    bool m_editing = false;
    bool m_followPending = false;
    bool m_finished = false;
    QDateTime m_checkedUpTo;
    QDateTime m_resumedFrom;
    QDateTime m_keptUpTo;                        // the moment the state file named at start
    QList<ReminderState::Snoozed> m_keptSnoozed; // and the reminders put off, as last written
    bool m_stateSaved = false;                   // tried at least once since the start
    bool m_stateFailed = false;                  // a write failed and was reported: not again
    bool m_stateCrowded = false;                 // reminders put off left out of it were reported
    bool m_stateHeld = false;                    // a file not read could not be set aside: not written
};
