// The alarm file "Alarms.ini" as a whole: the reading pass (at start-up and whenever another writer
// changed the file) and the writing pass (after every change to the list, and at exit what could
// not be written before).
#pragma once

#include "platform/ConfigDir.h"
#include "platform/IniFile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class TAlarm;

// The file holds "Global Options"/"AlarmCount" and one section "Alarm1", "Alarm2", ... per alarm.
//
// An alarm whose "Time" or "Date" does not convert is not lost: the reading pass shows its error
// and goes on, and this object keeps the section's keys as read and writes them back after the
// list's alarms on every writing pass, until the user mends or removes them by hand.
class AlarmFile
{
public:
    // No "AlarmCount" is taken beyond the highest alarm section present plus this many, so that a
    // somewhat larger count still gives its default alarms but a damaged one cannot hang the start.
    static constexpr int CountSlack = 100;
    static constexpr int MaxCount = 10000;

    explicit AlarmFile(QString fileName = ConfigDir::filePath(QStringLiteral("Alarms.ini")));

    QString FileName() const { return m_fileName; }

    // Reads every alarm in file order and hands each to take (which owns it from then on) before
    // the next is read. Returns the faults to tell the user of, unreadable alarms and an excessive
    // count, each once: reading the file again does not give the same fault again.
    QStringList read(const std::function<void(TAlarm *)> &take);

    // Writes the count and the alarms in list order, then the unreadable sections kept, in one
    // atomic rewrite of the file. Only the keys written change; other sections and keys stay.
    // Throws PlatformError("Unable to write to Alarms.ini") when the file cannot be written, and
    // then the file stays as it was.
    void write(const QList<const TAlarm *> &alarms);

    // How many unreadable alarm sections are kept for writing back.
    qsizetype keptCount() const { return m_kept.size(); }

    // Whether the file on disk is another than this object last read or wrote: another program,
    // or a hand, has written, replaced or removed it since.
    bool changedOnDisk() const { return IniFile::stampOf(m_fileName) != m_stamp; }

private:
    struct KeptSection
    {
        int number; // the N of its "AlarmN" when it was read
        QList<QPair<QString, QString>> keys;
    };

    QString m_fileName;
    QList<KeptSection> m_kept;
    IniFile::Stamp m_stamp;
    QStringList m_reported; // the faults the last reading found, shown then
};
