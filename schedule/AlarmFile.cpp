// The reading and the writing pass over the alarm file.
#include "schedule/AlarmFile.h"

#include "platform/IniFile.h"
#include "platform/PlatformError.h"
#include "schedule/TAlarm.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QString GlobalSection = QStringLiteral("Global Options");
const QString CountKey = QStringLiteral("AlarmCount");

QString alarmSection(qint64 number)
{
    return QStringLiteral("Alarm") + QString::number(number);
}

// The N of a section named "AlarmN" as the program writes it (decimal, no sign, no leading
// zeros), or 0.
qint64 alarmNumber(const QString &name)
{
    if (!name.startsWith(QStringLiteral("Alarm"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const QString digits = name.mid(5);
    const qint64 number = digits.toLongLong(&ok);
    return ok && number > 0 && QString::number(number) == digits ? number : 0;
}

// The highest N for which a section "AlarmN" holds at least one key, or 0.
qint64 highestAlarmSection(const IniFile &ini)
{
    qint64 highest = 0;
    for (const QString &name : ini.ReadSections()) {
        const qint64 number = alarmNumber(name);
        if (number > highest && ini.SectionExists(name))
            highest = number;
    }
    return highest;
}

} // namespace

AlarmFile::AlarmFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

QStringList AlarmFile::read(const std::function<void(TAlarm *)> &take)
{
    m_kept.clear();
    const IniFile ini(m_fileName);
    // As it was before the first key was read: a change while reading is noticed afterwards.
    m_stamp = ini.stamp();
    const QStringList reportedBefore = std::exchange(m_reported, {});
    QStringList news;
    const auto report = [&](const QString &message) {
        // A fault still there since the last reading was told then.
        m_reported << message;
        if (!reportedBefore.contains(message))
            news << message;
    };
    // A pipe, a device or a file too large is not read, and never written over: told like an
    // unreadable alarm, once.
    if (!ini.fault().isEmpty())
        report(ini.fault());
    const int count = ini.ReadInteger(GlobalSection, CountKey, 0);
    const qint64 bound = std::min<qint64>(highestAlarmSection(ini) + CountSlack, MaxCount);
    int n = count;
    if (count > bound) {
        n = int(bound);
        report(QStringLiteral("%1: \"%2\" %3 is more than the file holds; only %4 alarms are read")
                   .arg(QFileInfo(m_fileName).fileName(), CountKey)
                   .arg(count)
                   .arg(n));
    }
    for (int k = 1; k <= n; ++k) {
        const QString section = alarmSection(k);
        auto alarm = std::make_unique<TAlarm>();
        try {
            alarm->LoadFromIni(ini, section);
        } catch (const PlatformError &e) {
            report(section + QStringLiteral(": ") + e.message());
            KeptSection kept{k, {}};
            for (const QString &key : ini.ReadSection(section))
                kept.keys.append({key, ini.ReadString(section, key, QString())});
            m_kept.append(kept);
            continue;
        }
        take(alarm.release());
    }
    return news;
}

void AlarmFile::write(const QList<const TAlarm *> &alarms)
{
    IniFile ini(m_fileName);
    IniFile::Batch batch(ini);
    ini.WriteInteger(GlobalSection, CountKey, int(alarms.size() + m_kept.size()));
    int k = 1;
    for (const TAlarm *alarm : alarms)
        alarm->SaveToIni(ini, alarmSection(k++));
    for (const KeptSection &kept : std::as_const(m_kept)) {
        const QString section = alarmSection(k);
        // In another alarm's place, none of that alarm's keys may stay and mix in.
        if (k != kept.number)
            ini.EraseSection(section);
        // As read: written as an ordinary value, a line break in it would become a space, which
        // can make an unreadable time readable as another ("7\r:30" as 07:30).
        for (const auto &[key, value] : kept.keys)
            ini.WriteStringAsRead(section, key, value);
        ++k;
    }
    // No reader reads past AlarmCount, an older tiktak neither: a section there is a deleted
    // alarm's, or one written by hand and never read, and the next alarm added in its place would
    // take up its keys.
    for (const QString &name : ini.ReadSections()) {
        if (alarmNumber(name) >= k)
            ini.EraseSection(name);
    }
    batch.commit();
    m_stamp = ini.stamp();
}

