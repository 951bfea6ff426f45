// A simulated week of the clock and its alarms, for the heap profiler: run under valgrind's massif
// (tools/memory_week.sh), it has massif write a snapshot of the heap at the start and at the end
// of each day.
#include "RunningClock.h"

#include "alarms/U_frame_main.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define VALGRIND_MONITOR_COMMAND(command) ((void)(command), 0)
#endif

namespace {

void snapshot(const QString &folder, int day)
{
    const QByteArray command = "detailed_snapshot " + QDir(folder).filePath(QStringLiteral("day%1.massif").arg(day)).toLocal8Bit();
    VALGRIND_MONITOR_COMMAND(command.constData());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("Usage: memory_week SNAPSHOT_FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", (config.path() + QStringLiteral("/state")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!RUNNING_ON_VALGRIND)
        std::fputs("memory_week: not under valgrind, no snapshots are taken\n", stderr);

    // Every switch on and an alarm of each kind, some due every day.
    const QDate monday(2026, 6, 15);
    RunningClock run(QDateTime(monday, QTime(0, 0)), true, true, true, false);
    run.addAlarm(QStringLiteral("каждый день"), QTime(7, 30), 0);
    run.addAlarm(QStringLiteral("в четверть"), QTime(12, 15), 0);
    for (quint16 weekday = 1; weekday <= 7; ++weekday)
        run.addAlarm(QStringLiteral("день %1").arg(weekday), QTime(8, weekday), weekday);
    run.addAlarm(QStringLiteral("в среду"), QTime(0, 0), 8, monday.addDays(2));
    run.addAlarm(QStringLiteral("никогда"), QTime(7, 30), 11);

    // Printed before the first snapshot, so that the output's buffer is there from the start.
    std::printf("a week from Monday %s, every switch on, %d alarms\n",
                qPrintable(monday.toString(Qt::ISODate)), run.alarms.schedule.count());
    snapshot(folder, 0);
    for (int day = 1; day <= 7; ++day) {
        run.time.passUntil(QDateTime(monday.addDays(day), QTime(0, 0)));
        snapshot(folder, day);
        std::printf("day %d: %lld announcements, %lld reminders\n", day, run.announcements, run.remindersShown);
    }
    std::fflush(stdout);
    return run.errors.isEmpty() ? 0 : 1;
}
