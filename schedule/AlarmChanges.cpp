#include "schedule/AlarmChanges.h"

namespace {

// The line holding alarm, at index if that one does, else the first; or -1.
qsizetype lineOf(const std::vector<std::unique_ptr<TAlarm>> &alarms, int index, const TAlarm &alarm)
{
    if (index >= 0 && size_t(index) < alarms.size() && alarms[size_t(index)]->SameInFile(alarm))
        return index;
    for (size_t i = 0; i < alarms.size(); ++i) {
        if (alarms[i]->SameInFile(alarm))
            return qsizetype(i);
    }
    return -1;
}

} // namespace

void AlarmChanges::added(const TAlarm &alarm)
{
    m_changes.append({Kind::Add, -1, {}, alarm});
}

void AlarmChanges::edited(int index, const TAlarm &before, const TAlarm &after)
{
    m_changes.append({Kind::Edit, index, before, after});
}

void AlarmChanges::deleted(int index, const TAlarm &alarm)
{
    m_changes.append({Kind::Delete, index, alarm, {}});
}

void AlarmChanges::replay(std::vector<std::unique_ptr<TAlarm>> &alarms) const
{
    for (const Change &change : m_changes) {
        const qsizetype at = change.kind == Kind::Add ? -1 : lineOf(alarms, change.index, change.before);
        switch (change.kind) {
        case Kind::Add:
            alarms.push_back(std::make_unique<TAlarm>(change.after));
            alarms.back()->Shown = false;
            break;
        case Kind::Edit:
            if (at < 0) {
                alarms.push_back(std::make_unique<TAlarm>(change.after));
                alarms.back()->Shown = false;
            } else {
                // Editing leaves the reminder's state alone.
                const bool shown = alarms[size_t(at)]->Shown;
                *alarms[size_t(at)] = change.after;
                alarms[size_t(at)]->Shown = shown;
            }
            break;
        case Kind::Delete:
            if (at >= 0)
                alarms.erase(alarms.begin() + at);
            break;
        }
    }
}
