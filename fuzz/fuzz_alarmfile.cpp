// libFuzzer target: arbitrary bytes as Alarms.ini through the reading pass, then the writing pass
// and a second reading that must give the same alarms.
#include "platform/TimeSource.h"
#include "schedule/AlarmFile.h"
#include "schedule/TAlarm.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QTemporaryDir *dir;
int shown = 0;

using Alarms = std::vector<std::unique_ptr<TAlarm>>;

Alarms readAll(AlarmFile &file)
{
    Alarms alarms;
    shown += int(file.read([&alarms](TAlarm *alarm) { alarms.emplace_back(alarm); }).size());
    return alarms;
}

QList<const TAlarm *> listOf(const Alarms &alarms)
{
    QList<const TAlarm *> list;
    for (const auto &alarm : alarms)
        list.append(alarm.get());
    return list;
}

// A line break cannot be written inside a value: a lone CR read within a message comes back as a
// space, as IniFile::WriteString says.
QString written(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// What the writing pass keeps of an alarm: seconds are not written.
void compare(const Alarms &read, const Alarms &again)
{
    if (read.size() != again.size())
        std::abort();
    for (size_t i = 0; i < read.size(); ++i) {
        const TAlarm &a = *read[i];
        const TAlarm &b = *again[i];
        if (written(a.GetAlarmText()) != b.GetAlarmText() || a.PlaySound != b.PlaySound
            || a.Recurring != b.Recurring || a.Time.day != b.Time.day)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    dir = new QTemporaryDir;
    TimeSource::set([] { return QDateTime(QDate(2026, 12, 13), QTime(13, 45, 10)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = dir->filePath(QStringLiteral("Alarms.ini"));
    const QString copy = dir->filePath(QStringLiteral("Copy.ini"));
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QFile::remove(copy);

    AlarmFile file(name);
    shown = 0;
    const Alarms alarms = readAll(file);
    const qsizetype kept = file.keptCount();

    // Into a file of its own: only the alarms, and they read back without a word.
    AlarmFile(copy).write(listOf(alarms));
    AlarmFile copied(copy);
    shown = 0;
    compare(alarms, readAll(copied));
    if (shown != 0 || copied.keptCount() != 0)
        std::abort();

    // Back over the file read, as at exit: the same alarms, and the unreadable ones kept still.
    file.write(listOf(alarms));
    AlarmFile again(name);
    shown = 0;
    compare(alarms, readAll(again));
    if (again.keptCount() != kept)
        std::abort();
    return 0;
}
