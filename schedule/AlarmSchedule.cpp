#include "schedule/AlarmSchedule.h"

#include "platform/ConfigDir.h"
#include "platform/IniFile.h"
#include "platform/SecondTimer.h"
#include "platform/TimeSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <exception>
#include <memory>
#include <utility>

namespace {

// How long the alarm file must stay unchanged before it is read again.
constexpr int SettleMs = 200;

} // namespace

AlarmSchedule::AlarmSchedule(QString alarmFile, QString stateFile, QObject *parent)
    : QObject(parent)
    , m_file(std::move(alarmFile))
    , m_state(std::move(stateFile))
    , m_timer(new SecondTimer(CheckIntervalMs, this))
{
    connect(m_timer, &SecondTimer::timeout, this, [this] { check(); });
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { followFile(); });
    const auto onWatcherNotice = [this] {
        watch(); // a file replaced by a rename is a new file to watch
        m_settle.start();
    };
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, onWatcherNotice);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, onWatcherNotice);
}

AlarmSchedule::~AlarmSchedule()
{
    const QString failed = finish();
    if (!failed.isEmpty())
        Q_EMIT fault(failed);
}

QStringList AlarmSchedule::load()
{
    QStringList faults;
    std::vector<std::unique_ptr<TAlarm>> alarms;
    try {
        faults = m_file.read([&alarms](TAlarm *alarm) { alarms.emplace_back(alarm); });
    } catch (const std::exception &e) {
        // What was read so far stays; the rest of the start goes on.
        faults << QString::fromUtf8(e.what());
    }
    // What the last exit could not write is made again on the file as it is now.
    m_unsaved = AlarmChanges::readFrom(keptChangesFileName());
    m_unsaved.replay(alarms);
    for (std::unique_ptr<TAlarm> &alarm : alarms)
        m_entries.push_back(Entry{std::move(*alarm), true, QString()});
    refreshKeys();
    // A moment still to come (the clock was set back since, or started before its time was set)
    // is kept until the clock passes it, and nothing before it is shown late.
    const ReminderState::Content kept = m_state.readContent();
    if (!kept.fault.isEmpty()) {
        // Moved out of the way, not written over: what it holds stays for the user to look at,
        // and this is told once, since the next start finds the clock's own file.
        const QString aside = m_state.setAside();
        QString told = QStringLiteral("The reminders' state file %1 %2: reminders missed or put off before this "
                                      "start may not be shown.")
                           .arg(m_state.FileName(), kept.fault);
        if (aside.isEmpty()) {
            m_stateHeld = true;
            told += QStringLiteral(" It could not be moved aside and is left as it is; this run keeps no state.");
        } else {
            told += QStringLiteral(" It is kept as %1.").arg(aside);
        }
        faults << told;
    }
    if (kept.handledUpTo)
        resumeFrom(*kept.handledUpTo);
    m_keptUpTo = kept.handledUpTo.value_or(QDateTime());
    m_keptSnoozed = kept.snoozed;
    // What came from an alarm the file no longer holds as it was is dropped.
    m_snoozed.restore(kept.snoozed, [this](const QString &key) { return alarmOfKey(key); });
    watch();
    Q_EMIT changed();
    if (!m_unsaved.isEmpty()) {
        try {
            save();
        } catch (const std::exception &e) {
            faults << QString::fromUtf8(e.what());
        }
    }
    return faults;
}

QString AlarmSchedule::keptChangesFileName() const
{
    return QFileInfo(m_state.FileName()).dir().filePath(QStringLiteral("unwritten-alarms.ini"));
}

void AlarmSchedule::start()
{
    m_timer->start();
}

void AlarmSchedule::setOn(int index, bool on)
{
    Entry &entry = m_entries.at(size_t(index));
    if (entry.on == on)
        return;
    entry.on = on;
    Q_EMIT changed();
    // Turned off, its alarm is silenced: what was put off from it goes too.
    if (!on && m_snoozed.dropFor(entry.alarm.Id))
        saveState();
}

int AlarmSchedule::indexOf(quint64 id) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].alarm.Id == id)
            return int(i);
    }
    return -1;
}

int AlarmSchedule::add(const TAlarm &given)
{
    // The record held is the one the file gives back, so that reading the file again finds it
    // unchanged (still off, with what was put off from it).
    TAlarm alarm = given;
    alarm.Message = IniFile::storedForm(alarm.Message);
    m_unsaved.added(alarm);
    m_entries.push_back(Entry{alarm, true, QString()});
    refreshKeys();
    Q_EMIT changed();
    const quint64 id = alarm.Id;
    trySave();
    return indexOf(id);
}

void AlarmSchedule::edit(int index, const TAlarm &after)
{
    TAlarm &alarm = m_entries.at(size_t(index)).alarm;
    const TAlarm before = alarm;
    alarm.Message = IniFile::storedForm(after.Message);
    alarm.Time = after.Time;
    alarm.PlaySound = after.PlaySound;
    alarm.Recurring = after.Recurring;
    m_unsaved.edited(index, before, alarm);
    refreshKeys();
    // What was put off from it stays: the user changed this very alarm, and it comes as the
    // alarm now is, under its new key.
    m_snoozed.follow(alarm.Id, keyOf(index), alarm.GetAlarmText(), alarm.PlaySound);
    Q_EMIT changed();
    trySave();
}

void AlarmSchedule::remove(int index)
{
    const TAlarm alarm = m_entries.at(size_t(index)).alarm;
    m_unsaved.deleted(index, alarm);
    // The user wants no more of it: what was put off from it goes too.
    m_snoozed.dropFor(alarm.Id);
    m_entries.erase(m_entries.begin() + index);
    refreshKeys();
    Q_EMIT changed();
    trySave();
}

void AlarmSchedule::setEditing(bool editing)
{
    m_editing = editing;
    if (!editing && std::exchange(m_followPending, false))
        followFile();
}

void AlarmSchedule::refreshKeys()
{
    for (size_t index = 0; index < m_entries.size(); ++index) {
        const TAlarm &alarm = m_entries[index].alarm;
        int alike = 1;
        for (size_t i = 0; i < index; ++i)
            alike += m_entries[i].alarm.SameInFile(alarm);
        const QString key = alarm.FileKey();
        m_entries[index].key = alike == 1 ? key : key + QStringLiteral("\n%1").arg(alike);
    }
    // Records added, removed or moved may have changed which of several identical alarms a key
    // names.
    m_snoozed.rekeyAll([this](quint64 id) { return keyOfAlarm(id); });
}

QString AlarmSchedule::keyOfAlarm(quint64 id) const
{
    const int index = indexOf(id);
    return index < 0 ? QString() : keyOf(index);
}

quint64 AlarmSchedule::alarmOfKey(const QString &key) const
{
    for (const Entry &entry : m_entries) {
        if (entry.key == key)
            return entry.alarm.Id;
    }
    return 0;
}

void AlarmSchedule::watch()
{
    // The folder tells of files created, removed and renamed in it; the file itself of writes in
    // place.
    const QFileInfo file(m_file.FileName());
    if (!m_watcher.directories().contains(file.absolutePath()) && ConfigDir::makePath(file.absolutePath()))
        m_watcher.addPath(file.absolutePath());
    // A watch stays with the file it was put on, which a rename may have replaced.
    m_watcher.removePath(file.absoluteFilePath());
    if (file.exists())
        m_watcher.addPath(file.absoluteFilePath());
}

void AlarmSchedule::followFile()
{
    if (m_editing) {
        m_followPending = true;
        return;
    }
    try {
        if (m_file.changedOnDisk())
            readAgain();
    } catch (const std::exception &e) {
        Q_EMIT fault(QString::fromUtf8(e.what()));
    }
}

void AlarmSchedule::readAgain()
{
    std::vector<std::unique_ptr<TAlarm>> alarms;
    const QStringList faults = m_file.read([&alarms](TAlarm *alarm) { alarms.emplace_back(alarm); });
    for (const QString &fault : faults)
        Q_EMIT this->fault(fault);
    const qsizetype snoozed = m_snoozed.entries().size();
    replaceAlarms(std::move(alarms));
    // What was put off from an alarm the file no longer holds is gone from the state file too.
    if (m_snoozed.entries().size() != snoozed)
        saveState();
}

void AlarmSchedule::replaceAlarms(std::vector<std::unique_ptr<TAlarm>> alarms)
{
    m_unsaved.replay(alarms);
    const size_t count = m_entries.size();
    bool same = count == alarms.size();
    for (size_t i = 0; same && i < count; ++i)
        same = m_entries[i].alarm.SameInFile(*alarms[i]);
    if (same)
        return;

    // Each alarm takes over the record that held it, the nearest one first where several did.
    std::vector<bool> taken(count, false);
    bool seenFirst = false; // an alarm the clock had not seen
    std::vector<Entry> entries;
    entries.reserve(alarms.size());
    for (size_t k = 0; k < alarms.size(); ++k) {
        int best = -1;
        for (size_t i = 0; i < count; ++i) {
            if (!taken[i] && m_entries[i].alarm.SameInFile(*alarms[k])
                && (best < 0 || std::abs(int(i) - int(k)) < std::abs(best - int(k))))
                best = int(i);
        }
        Entry entry{std::move(*alarms[k]), true, QString()};
        seenFirst = seenFirst || best < 0;
        if (best >= 0) {
            const Entry &old = m_entries[size_t(best)];
            taken[size_t(best)] = true;
            entry.on = old.on;
            entry.alarm.Id = old.alarm.Id;
            entry.alarm.Shown = old.alarm.Shown;
            entry.alarm.CheckedMinute = old.alarm.CheckedMinute;
            entry.alarm.CheckedAt = old.alarm.CheckedAt;
            entry.alarm.CheckedOffset = old.alarm.CheckedOffset;
        }
        entries.push_back(std::move(entry));
    }
    m_entries = std::move(entries);
    // What was put off from an alarm that the file no longer holds goes with it, as when the
    // alarm is removed in the list.
    m_snoozed.keepOnly([this](quint64 id) { return indexOf(id) >= 0; });
    refreshKeys();
    Q_EMIT changed();
    // A new alarm is first seen now: a minute of it gone by is not one the clock missed, after a
    // kill -9 either. The state file keeps that the clock has checked up to here.
    if (seenFirst && m_checkedUpTo.isValid())
        saveState();
}

void AlarmSchedule::save()
{
    if (m_file.changedOnDisk())
        readAgain();
    QList<const TAlarm *> alarms;
    for (const Entry &entry : m_entries)
        alarms << &entry.alarm;
    m_file.write(alarms);
    m_unsaved.clear();
    QFile::remove(keptChangesFileName()); // made again, if an exit kept any
    // An alarm just added or edited for a time gone by today is not due late at the next start.
    saveState();
}

void AlarmSchedule::trySave()
{
    try {
        save();
    } catch (const std::exception &e) {
        // Kept meanwhile for a start after a kill; the exit keeps them again, or tells their loss.
        m_unsaved.writeTo(keptChangesFileName());
        Q_EMIT fault(QString::fromUtf8(e.what()));
    }
}

void AlarmSchedule::resumeFrom(const QDateTime &moment)
{
    m_resumedFrom = moment;
    for (Entry &entry : m_entries)
        entry.alarm.ResumeFrom(moment);
}

void AlarmSchedule::check()
{
    check(TimeSource::now());
}

void AlarmSchedule::check(const QDateTime &now)
{
    // One moment for every record, so that "handled up to" holds for all of them.
    bool handled = false;
    QList<Reminder> due;
    for (Entry &entry : m_entries) {
        if (!entry.on) {
            handled = entry.alarm.PassOver(now) || handled;
        } else if (std::optional<Reminder> reminder = entry.alarm.CheckAlarm(now)) {
            due << std::move(*reminder);
            handled = true;
        }
    }
    handled = m_snoozed.check(now, due) || handled;
    // A clock set back repeats moments already handled: what was handled stays so.
    for (const QDateTime &t : {m_resumedFrom, now}) {
        if (t.isValid() && (!m_checkedUpTo.isValid() || t > m_checkedUpTo))
            m_checkedUpTo = t;
    }
    // Each reminder's box opens and returns at once, so one box left open never holds up the
    // others, nor the next checks.
    for (const Reminder &reminder : std::as_const(due))
        Q_EMIT reminderDue(reminder);
    if (handled || !m_stateSaved)
        saveState();
    Q_EMIT checked(handled);
}

void AlarmSchedule::snooze(const Reminder::Source &source, int minutes)
{
    // Its alarm was deleted while the box was open: the user wants no more of it, as a deletion
    // after putting it off drops it.
    if (source.alarm != 0 && indexOf(source.alarm) < 0)
        return;
    m_snoozed.add(source, minutes, TimeSource::now(), keyOfAlarm(source.alarm));
    saveState();
}

void AlarmSchedule::saveState()
{
    m_snoozed.rekeyAll([this](quint64 id) { return keyOfAlarm(id); });
    QDateTime handled = m_checkedUpTo;
    if (!handled.isValid()) {
        // No check yet: the file keeps what the last run handled; only the reminders put off
        // may have changed.
        if (m_snoozed.entries() == m_keptSnoozed)
            return;
        m_keptSnoozed = m_snoozed.entries();
        handled = m_keptUpTo;
    } else {
        m_stateSaved = true;
    }
    if (m_stateHeld)
        return;
    qsizetype leftOut = 0;
    const bool written = m_state.write(handled, m_snoozed.entries(), &leftOut);
    if (leftOut > 0 && !std::exchange(m_stateCrowded, true)) {
        Q_EMIT fault(QStringLiteral("%1 of the reminders put off do not fit in %2: they come in this run, but not "
                                    "after a restart")
                         .arg(leftOut)
                         .arg(m_state.FileName()));
    }
    if (written)
        return;
    // At the end no event loop is left to show it: the next start's write reports a folder that
    // stays unwritable.
    if (!std::exchange(m_stateFailed, true)) {
        Q_EMIT fault(QStringLiteral("Unable to write to %1: reminders due while the clock is not running "
                                    "cannot be shown when it starts again")
                         .arg(m_state.FileName()));
    }
}

QString AlarmSchedule::finish()
{
    if (std::exchange(m_finished, true))
        return QString();
    if (m_unsaved.isEmpty()) {
        saveState();
        return QString();
    }
    try {
        save();
    } catch (const std::exception &e) {
        // Asked to end, the clock does not wait for anyone to read this: the changes wait in the
        // state folder for the next start, or they are lost, and the message says which.
        if (m_unsaved.writeTo(keptChangesFileName()))
            return QStringLiteral("%1: the changes to the alarms are kept in %2 until it can be written")
                .arg(QString::fromUtf8(e.what()), keptChangesFileName());
        return QStringLiteral("%1, nor %2: the changes to the alarms made since it was last written are lost")
            .arg(QString::fromUtf8(e.what()), keptChangesFileName());
    }
    return QString();
}
