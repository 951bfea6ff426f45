/*
 * Records each change with the alarm before and after it, and applies the records in turn to an
 * alarm list read later. Lines are matched by content, with the recorded index only as a first
 * guess, since another writer may have moved them. The same records can go through an INI file,
 * whose sections are numbered from 1 without gaps so that reading can stop at the first number not
 * there.
 */
#include "schedule/AlarmChanges.h"

#include "platform/IniFile.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <iterator>

namespace {

// The line holding alarm, at index if that one does, else the first; or -1.
qsizetype lineOf(const std::vector<std::unique_ptr<TAlarm>> &alarms, int index, const TAlarm &alarm)
{
    // Of several alarms alike in the file, the one at the old line is taken. The list may have
    // become shorter, so the range is checked before the access; an index of -1 fails here and
    // leaves the search by content.
    if (index >= 0 && size_t(index) < alarms.size() && alarms[size_t(index)]->SameInFile(alarm))
        return index;
    for (size_t i = 0; i < alarms.size(); ++i) {
        if (alarms[i]->SameInFile(alarm))
            return qsizetype(i);
    }
    return -1;
}

// In the order of Kind: writing uses the kind as an index here, and reading turns the position
// back into the kind, so the two must change together.
const char *const KindNames[] = {"add", "edit", "delete"};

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
    // Each index counts lines as the changes before it left them: with A, B, C, two deletions at
    // index 0 remove A and then B.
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

bool AlarmChanges::writeTo(const QString &fileName) const
{
    try {
        IniFile ini(fileName);
        IniFile::Batch batch(ini);
        // Sections left from a longer list would be read as changes too: one change written over
        // three would leave Change2 and Change3 to be replayed.
        for (const QString &section : ini.ReadSections())
            ini.EraseSection(section);
        for (qsizetype i = 0; i < m_changes.size(); ++i) {
            const Change &change = m_changes[i];
            const QString section = QStringLiteral("Change%1").arg(i + 1);
            ini.WriteString(section, QStringLiteral("Kind"), QString::fromLatin1(KindNames[int(change.kind)]));
            ini.WriteInteger(section, QStringLiteral("Index"), change.index);
            if (change.kind != Kind::Add)
                change.before.SaveToIni(ini, section + QStringLiteral(" before"));
            if (change.kind != Kind::Delete)
                change.after.SaveToIni(ini, section + QStringLiteral(" after"));
        }
        batch.commit();
    } catch (const std::exception &) {
        // AlarmSchedule::finish() tells changes kept from changes lost by this result.
        return false;
    }
    return true;
}

AlarmChanges AlarmChanges::readFrom(const QString &fileName)
{
    AlarmChanges changes;
    if (!QFileInfo::exists(fileName))
        return changes;
    const IniFile ini(fileName);
    for (int i = 1;; ++i) {
        const QString section = QStringLiteral("Change%1").arg(i);
        if (!ini.SectionExists(section))
            break;
        const QString kind = ini.ReadString(section, QStringLiteral("Kind"), QString());
        const auto *named = std::find_if(std::begin(KindNames), std::end(KindNames),
                                         [&](const char *name) { return kind == QLatin1String(name); });
        if (named == std::end(KindNames))
            continue;
        // "edit" stands at position 1, which is Kind::Edit. A missing Index becomes -1, so the
        // alarm is then looked for by content alone.
        Change change{Kind(named - std::begin(KindNames)), ini.ReadInteger(section, QStringLiteral("Index"), -1), {}, {}};
        try {
            if (change.kind != Kind::Add)
                change.before.LoadFromIni(ini, section + QStringLiteral(" before"));
            if (change.kind != Kind::Delete)
                change.after.LoadFromIni(ini, section + QStringLiteral(" after"));
        } catch (const std::exception &) {
            continue; // a time or date that does not read
        }
        changes.m_changes.append(change);
    }
    return changes;
}
