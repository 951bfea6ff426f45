// The user's changes to the alarm list that the alarm file does not hold yet, kept so that they can
// be made again on the list as another writer left the file.
#pragma once

#include "schedule/TAlarm.h"

#include <QList>

#include <memory>
#include <vector>

class AlarmChanges
{
public:
    // index is the alarm's line in the list when it was changed; an added alarm goes at the end.
    void added(const TAlarm &alarm);
    void edited(int index, const TAlarm &before, const TAlarm &after);
    void deleted(int index, const TAlarm &alarm);

    bool isEmpty() const { return m_changes.isEmpty(); }
    void clear() { m_changes.clear(); }

    // Makes the changes again, in the order they were made, on alarms read from the file. An
    // alarm is found by what the file holds of it, at its old line first: an edited alarm that
    // the file no longer holds is added back rather than lost, and a deleted one that it no
    // longer holds stays deleted.
    void replay(std::vector<std::unique_ptr<TAlarm>> &alarms) const;

    // The changes kept in a file of their own, whole and atomically, for an exit that could not
    // write the alarm file: the next start makes them again on the file as it reads it then. An
    // INI file, a section "ChangeN" (Kind add, edit or delete; Index) for each, with the alarm
    // before and after in "ChangeN before" and "ChangeN after" as the alarm file has its alarms.
    // False when the file could not be written.
    bool writeTo(const QString &fileName) const;
    // The changes such a file holds: none when there is no file. One that cannot be read is left out.
    static AlarmChanges readFrom(const QString &fileName);

private:
    enum class Kind { Add, Edit, Delete };
    struct Change
    {
        Kind kind;
        int index;
        TAlarm before; // edit and delete
        TAlarm after;  // add and edit
    };
    QList<Change> m_changes;
};
