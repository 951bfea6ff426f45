// Long runs on simulated time through the real handlers: a week of announcements and alarms,
// the days the clock changes for summer time (in Berlin's zone), and the clock set back.
#include "RunningClock.h"
#include "TestKit.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <tuple>

namespace {

struct AlarmRow
{
    const char *message;
    QTime time;
    quint16 recurring; // 0 every day, 1 Sunday .. 7 Saturday, 8 the date, 9 Monday to Friday, 10 Saturday and Sunday
    QDate date;
    bool ticked = true;
};

// A week from Monday 15 June 2026; its days' weekday numbers as the alarms count them.
const QDate WeekStart(2026, 6, 15);
const int WeekdayNumbers[7] = {2, 3, 4, 5, 6, 7, 1};

// Every kind of alarm, at the edges of the day too.
const QList<AlarmRow> WeekAlarms = {
    {"каждый день", QTime(7, 30), 0, {}},
    {"и ещё одно", QTime(7, 30), 0, {}},
    {"воскресенье", QTime(0, 0), 1, {}},
    {"воскресенье поздно", QTime(23, 59), 1, {}},
    {"понедельник", QTime(23, 59), 2, {}},
    {"вторник", QTime(12, 0), 3, {}},
    {"среда", QTime(6, 45), 4, {}},
    {"четверг", QTime(18, 5), 5, {}},
    {"пятница", QTime(9, 0), 6, {}},
    {"суббота", QTime(21, 30), 7, {}},
    {"в среду", QTime(0, 0), 8, QDate(2026, 6, 17)},
    {"в субботу", QTime(23, 59), 8, QDate(2026, 6, 20)},
    {"через неделю", QTime(0, 0), 8, QDate(2026, 6, 22)},
    {"неделю назад", QTime(10, 0), 8, QDate(2026, 6, 14)},
    {"никогда", QTime(7, 30), 11, {}},
    {"тоже никогда", QTime(7, 30), 65535, {}},
    {"не отмечен", QTime(7, 30), 0, {}, false},
};

void addAlarms(RunningClock &run, const QList<AlarmRow> &rows)
{
    for (const AlarmRow &a : rows)
        run.addAlarm(QString::fromUtf8(a.message), a.time, a.recurring, a.date, a.ticked);
}

QString alarmText(const AlarmRow &a)
{
    return a.time.toString(QStringLiteral("hh:mm")) + QString::fromUtf8(a.message);
}

QStringList format(const QList<QDateTime> &times, const QString &pattern)
{
    QStringList out;
    for (const QDateTime &t : times)
        out << t.toString(pattern);
    return out;
}

QStringList format(const QList<RunningClock::Reminded> &reminders, const QString &pattern)
{
    QStringList out;
    for (const RunningClock::Reminded &r : reminders)
        out << r.at.toString(pattern) + QLatin1Char(' ') + r.text;
    return out;
}

} // namespace

class TestLongRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        freshState(m_config.path() + QStringLiteral("/state"));
        // Everything below counts on Berlin's zone: one hour ahead in winter, two in summer.
        QCOMPARE(QDateTime(QDate(2026, 1, 15), QTime(12, 0)).offsetFromUtc(), 3600);
        QCOMPARE(QDateTime(QDate(2026, 6, 15), QTime(12, 0)).offsetFromUtc(), 7200);
        QCOMPARE(WeekStart.dayOfWeek(), int(Qt::Monday));
    }

    // Monday 00:00 to Sunday 23:59:59: each mark minute of the switches on announced once, on
    // a tick inside it, and no other; each ticked alarm reminds once in each of its due minutes
    // and at no other time.
    void week_data()
    {
        QTest::addColumn<bool>("n151");
        QTest::addColumn<bool>("n301");
        QTest::addColumn<bool>("n8");
        QTest::addColumn<int>("perDay");
        QTest::newRow("all switches") << true << true << true << 96;
        QTest::newRow("every quarter") << true << false << false << 96;
        QTest::newRow("every half hour") << false << true << false << 48;
        QTest::newRow("every hour") << false << false << true << 24;
        QTest::newRow("half hour and hour") << false << true << true << 48;
        QTest::newRow("none") << false << false << false << 0;
    }

    void week()
    {
        QFETCH(bool, n151);
        QFETCH(bool, n301);
        QFETCH(bool, n8);
        QFETCH(int, perDay);

        // The marks: minutes 0, 15, 30, 45 for the quarter switch, 0 and 30 for the half hour,
        // 0 for the hour; a minute is announced when any switch on has it.
        QStringList marks;
        for (int day = 0; day < 7; ++day) {
            for (int m = 0; m < 24 * 60; ++m) {
                const int minute = m % 60;
                if ((n151 && minute % 15 == 0) || (n301 && minute % 30 == 0) || (n8 && minute == 0))
                    marks << QDateTime(WeekStart.addDays(day), QTime(m / 60, minute)).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
            }
        }
        QCOMPARE(marks.size(), 7 * perDay);

        // The due minutes: day by day, minute by minute, in the list's order within a minute.
        QList<std::tuple<int, int, int>> due; // day, minute of the day, line
        for (int day = 0; day < 7; ++day) {
            for (int line = 0; line < WeekAlarms.size(); ++line) {
                const AlarmRow &a = WeekAlarms[line];
                const bool onThisDay = a.recurring == 0 || (a.recurring <= 7 && a.recurring == WeekdayNumbers[day])
                    || (a.recurring == 8 && a.date == WeekStart.addDays(day));
                if (a.ticked && onThisDay)
                    due << std::make_tuple(day, a.time.hour() * 60 + a.time.minute(), line);
            }
        }
        std::sort(due.begin(), due.end());
        QStringList reminders;
        for (const auto &[day, minute, line] : due) {
            reminders << QDateTime(WeekStart.addDays(day), QTime(minute / 60, minute % 60)).toString(QStringLiteral("yyyy-MM-dd hh:mm "))
                    + alarmText(WeekAlarms[line]);
        }
        QCOMPARE(reminders.size(), 7 * 2 + 8 + 2); // two daily, one a weekday (two on Sunday), two dates

        RunningClock run(QDateTime(WeekStart, QTime(0, 0)), n151, n301, n8);
        addAlarms(run, WeekAlarms);
        run.time.passUntil(QDateTime(WeekStart.addDays(6), QTime(23, 59, 59)));

        QCOMPARE(format(run.announced, QStringLiteral("yyyy-MM-dd hh:mm")), marks);
        QCOMPARE(format(run.reminders, QStringLiteral("yyyy-MM-dd hh:mm")), reminders);
        QCOMPARE(run.errors, QStringList{});
    }

    // Quiet hours with the quarter hours switched on: the marks inside them are neither said nor
    // prepared for; the first minute of the hours is inside, the minute they end at outside. A
    // quiet mark stays unsaid when the quiet hours are switched off within its minute.
    void quietHours_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QTime>("from");
        QTest::addColumn<QTime>("to");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("switchedOff"); // none: never
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QStringList>("said");
        const auto at = [](int day, int h, int m, int s) { return QDateTime(WeekStart.addDays(day), QTime(h, m, s)); };
        const QTime eleven(23, 0), seven(7, 0);
        QTest::newRow("across midnight")
            << true << eleven << seven << at(0, 22, 29, 30) << QDateTime() << at(1, 7, 30, 30)
            << QStringList{"22:30", "22:45", "07:00", "07:15", "07:30"};
        QTest::newRow("switched off")
            << false << eleven << seven << at(0, 22, 29, 30) << QDateTime() << at(0, 23, 30, 30)
            << QStringList{"22:30", "22:45", "23:00", "23:15", "23:30"};
        QTest::newRow("an afternoon, quiet from its first to its last minute")
            << true << QTime(12, 15) << QTime(12, 46) << at(0, 11, 59, 30) << QDateTime() << at(0, 13, 0, 30)
            << QStringList{"12:00", "13:00"};
        QTest::newRow("an afternoon, said the minute before and at the end")
            << true << QTime(12, 16) << QTime(12, 45) << at(0, 11, 59, 30) << QDateTime() << at(0, 13, 0, 30)
            << QStringList{"12:00", "12:15", "12:45", "13:00"};
        QTest::newRow("from and to the same: the whole day")
            << true << seven << seven << at(0, 22, 29, 30) << QDateTime() << at(1, 7, 30, 30) << QStringList{};
        QTest::newRow("switched off within a quiet mark's minute")
            << true << eleven << seven << at(0, 22, 59, 30) << at(0, 23, 0, 25) << at(0, 23, 15, 30)
            << QStringList{"23:15"};
    }

    void quietHours()
    {
        QFETCH(bool, on);
        QFETCH(QTime, from);
        QFETCH(QTime, to);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, switchedOff);
        QFETCH(QDateTime, end);
        QFETCH(QStringList, said);
        RunningClock run(start, true, false, false);
        QuietHours quiet;
        quiet.on = on;
        quiet.from = from;
        quiet.to = to;
        run.clock.setQuietHours(quiet);
        if (switchedOff.isValid()) {
            run.time.passUntil(switchedOff);
            quiet.on = false;
            run.clock.setQuietHours(quiet);
        }
        run.time.passUntil(end);
        QCOMPARE(format(run.announced, QStringLiteral("hh:mm")), said);
        // Warmed up in the minute before each mark said, and before no other.
        QStringList warmedFor;
        for (const QDateTime &t : std::as_const(run.warmedUp)) {
            const QString next = t.addSecs(60).toString(QStringLiteral("hh:mm"));
            if (warmedFor.isEmpty() || warmedFor.last() != next)
                warmedFor << next;
        }
        QCOMPARE(warmedFor, said);
        QCOMPARE(run.errors, QStringList{});
    }

    // The last Sundays of March and of October in Berlin. In March the wall clock goes from
    // 01:59:59 to 03:00:00: the 02:xx marks do not exist and are not announced, and an alarm set
    // inside the skipped hour reminds at 03:00. In October it goes from 02:59:59 summer time back
    // to 02:00:00: every 02:xx minute comes twice and is announced each time, but an alarm due in
    // one reminds only the first time.
    void changeOfTime_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("n151");
        QTest::addColumn<bool>("n301");
        QTest::addColumn<bool>("n8");
        QTest::addColumn<int>("dayCount");
        QTest::addColumn<QStringList>("night"); // the announcements from 01:00 to 03:59
        QTest::addColumn<QStringList>("reminders");
        const QDate march(2026, 3, 29), october(2026, 10, 25);
        const QStringList marchReminders{"01:59 CET 01:59ежедневно", "03:00 CEST 02:00воскресенье",
                                         "03:00 CEST 02:30ежедневно", "03:00 CEST 02:45в этот день",
                                         "03:00 CEST 03:00ежедневно"};
        const QStringList octoberReminders{"01:59 CEST 01:59ежедневно", "02:00 CEST 02:00воскресенье",
                                           "02:30 CEST 02:30ежедневно", "02:45 CEST 02:45в этот день",
                                           "03:00 CET 03:00ежедневно"};
        QTest::newRow("March, every quarter")
            << march << true << false << false << 23 * 4
            << QStringList{"01:00 CET", "01:15 CET", "01:30 CET", "01:45 CET",
                           "03:00 CEST", "03:15 CEST", "03:30 CEST", "03:45 CEST"}
            << marchReminders;
        QTest::newRow("March, every hour")
            << march << false << false << true << 23 << QStringList{"01:00 CET", "03:00 CEST"} << marchReminders;
        QTest::newRow("October, every quarter")
            << october << true << false << false << 25 * 4
            << QStringList{"01:00 CEST", "01:15 CEST", "01:30 CEST", "01:45 CEST",
                           "02:00 CEST", "02:15 CEST", "02:30 CEST", "02:45 CEST",
                           "02:00 CET", "02:15 CET", "02:30 CET", "02:45 CET",
                           "03:00 CET", "03:15 CET", "03:30 CET", "03:45 CET"}
            << octoberReminders;
        QTest::newRow("October, every half hour")
            << october << false << true << false << 25 * 2
            << QStringList{"01:00 CEST", "01:30 CEST", "02:00 CEST", "02:30 CEST",
                           "02:00 CET", "02:30 CET", "03:00 CET", "03:30 CET"}
            << octoberReminders;
    }

    void changeOfTime()
    {
        QFETCH(QDate, day);
        QFETCH(bool, n151);
        QFETCH(bool, n301);
        QFETCH(bool, n8);
        QFETCH(int, dayCount);
        QFETCH(QStringList, night);
        QFETCH(QStringList, reminders);

        RunningClock run(QDateTime(day, QTime(0, 0)), n151, n301, n8);
        addAlarms(run, {{"ежедневно", QTime(1, 59), 0, {}},
                        {"воскресенье", QTime(2, 0), 1, {}},
                        {"ежедневно", QTime(2, 30), 0, {}},
                        {"в этот день", QTime(2, 45), 8, day},
                        {"ежедневно", QTime(3, 0), 0, {}}});
        run.time.passUntil(QDateTime(day.addDays(1), QTime(0, 0)).addSecs(-1));

        QCOMPARE(run.announced.size(), dayCount);
        QList<QDateTime> atNight;
        std::copy_if(run.announced.begin(), run.announced.end(), std::back_inserter(atNight),
                     [](const QDateTime &t) { return t.time().hour() >= 1 && t.time().hour() < 4; });
        QCOMPARE(format(atNight, QStringLiteral("hh:mm t")), night);
        QCOMPARE(format(run.reminders, QStringLiteral("hh:mm t")), reminders);
        QCOMPARE(run.errors, QStringList{});
    }

    // Alarms for Monday to Friday and for Saturday with Sunday, a week from Monday 00:00 to Sunday
    // 23:59:59: a plain week, and the weeks whose Sunday changes the time. In March the weekend
    // alarm at 02:30 falls in the skipped hour and reminds at 03:00; in October 02:30 comes twice
    // and it reminds once.
    void workdaysAndWeekends_data()
    {
        QTest::addColumn<QDate>("monday");
        QTest::addColumn<QStringList>("reminders");
        QTest::newRow("June")
            << WeekStart
            << QStringList{"15.06 23:59 CEST 23:59по будням", "16.06 23:59 CEST 23:59по будням",
                           "17.06 23:59 CEST 23:59по будням", "18.06 23:59 CEST 23:59по будням",
                           "19.06 23:59 CEST 23:59по будням", "20.06 00:00 CEST 00:00по выходным",
                           "20.06 02:30 CEST 02:30ночью по выходным", "21.06 00:00 CEST 00:00по выходным",
                           "21.06 02:30 CEST 02:30ночью по выходным"};
        QTest::newRow("March, summer time begins on Sunday")
            << QDate(2026, 3, 23)
            << QStringList{"23.03 23:59 CET 23:59по будням", "24.03 23:59 CET 23:59по будням",
                           "25.03 23:59 CET 23:59по будням", "26.03 23:59 CET 23:59по будням",
                           "27.03 23:59 CET 23:59по будням", "28.03 00:00 CET 00:00по выходным",
                           "28.03 02:30 CET 02:30ночью по выходным", "29.03 00:00 CET 00:00по выходным",
                           "29.03 03:00 CEST 02:30ночью по выходным"};
        QTest::newRow("October, summer time ends on Sunday")
            << QDate(2026, 10, 19)
            << QStringList{"19.10 23:59 CEST 23:59по будням", "20.10 23:59 CEST 23:59по будням",
                           "21.10 23:59 CEST 23:59по будням", "22.10 23:59 CEST 23:59по будням",
                           "23.10 23:59 CEST 23:59по будням", "24.10 00:00 CEST 00:00по выходным",
                           "24.10 02:30 CEST 02:30ночью по выходным", "25.10 00:00 CEST 00:00по выходным",
                           "25.10 02:30 CEST 02:30ночью по выходным"};
    }

    void workdaysAndWeekends()
    {
        QFETCH(QDate, monday);
        QFETCH(QStringList, reminders);
        QCOMPARE(monday.dayOfWeek(), int(Qt::Monday));
        RunningClock run(QDateTime(monday, QTime(0, 0)), false, false, false);
        addAlarms(run, {{"по будням", QTime(23, 59), 9, {}},
                        {"по выходным", QTime(0, 0), 10, {}},
                        {"ночью по выходным", QTime(2, 30), 10, {}}});
        run.time.passUntil(QDateTime(monday.addDays(6), QTime(23, 59, 59)));
        QCOMPARE(format(run.reminders, QStringLiteral("dd.MM hh:mm t")), reminders);
        QCOMPARE(run.errors, QStringList{});
    }

    // Asleep (the wall clock jumps while no timer runs) across the night the clock changes for
    // summer time: what fell due in the sleep is shown late, once, at the first check after it,
    // and the minutes of the night are neither skipped nor shown twice more than awake.
    void asleepOverChangeOfTime_data()
    {
        QTest::addColumn<QDateTime>("sleep");
        QTest::addColumn<QDateTime>("wake");
        QTest::addColumn<QStringList>("reminders");
        const QDate march(2026, 3, 29), october(2026, 10, 25);
        const auto at = [](const QDate &day, int h, int m, int offsetHours) {
            return QDateTime(day, QTime(h, m), Qt::OffsetFromUTC, offsetHours * 3600);
        };
        const QString late = QStringLiteral(" / Пропущенное напоминание: сегодня в ");
        // The alarm at 02:30 falls in the skipped hour: due at 03:00, and late as of then.
        QTest::newRow("March, over the skipped hour")
            << at(march, 1, 40, 1) << at(march, 4, 0, 2)
            << QStringList{"04:00 CEST 01:45раз" + late + "01:45", "04:00 CEST 02:30два" + late + "03:00",
                           "04:00 CEST 03:30три" + late + "03:30"};
        QTest::newRow("October, into the second 02:40")
            << at(october, 1, 40, 2) << at(october, 2, 40, 1)
            << QStringList{"02:40 CET 01:45раз" + late + "01:45", "02:40 CET 02:30два" + late + "02:30",
                           "03:30 CET 03:30три"};
        // The wall clock went back while asleep: nothing late; 02:30 comes again and is shown.
        QTest::newRow("October, from the first 02:20 to the second 02:10")
            << at(october, 2, 20, 2) << at(october, 2, 10, 1)
            << QStringList{"01:45 CEST 01:45раз", "02:30 CET 02:30два", "03:30 CET 03:30три"};
    }

    void asleepOverChangeOfTime()
    {
        QFETCH(QDateTime, sleep);
        QFETCH(QDateTime, wake);
        QFETCH(QStringList, reminders);
        RunningClock run(QDateTime(sleep.date(), QTime(1, 0)), false, false, false);
        addAlarms(run, {{"раз", QTime(1, 45), 0, {}}, {"два", QTime(2, 30), 0, {}}, {"три", QTime(3, 30), 0, {}}});
        run.time.passUntil(sleep);
        run.time.setClockBy(sleep.msecsTo(wake));
        run.time.passUntil(QDateTime(sleep.date(), QTime(5, 0)));
        QStringList shown;
        for (const RunningClock::Reminded &r : run.reminders)
            shown << r.at.toString(QStringLiteral("hh:mm t ")) + QString(r.text).replace(QLatin1Char('\n'), QStringLiteral(" / "));
        QCOMPARE(shown, reminders);
        QCOMPARE(run.errors, QStringList{});
    }

    // The clock set back (by hand, or by a time service) at the given wall time, then run on to
    // 10:20, with the marks every quarter and alarms at 09:30, 10:00 and 10:07. Marks and due
    // minutes that come round again are announced and remind again, once each; the latch of
    // the mark and the alarm's Shown keep a minute that goes on after the jump from repeating.
    void clockSetBack_data()
    {
        QTest::addColumn<QTime>("at");
        QTest::addColumn<int>("bySeconds");
        QTest::addColumn<QStringList>("announced");
        QTest::addColumn<QStringList>("reminders");
        const QStringList before{"09:00", "09:15", "09:30", "09:45", "10:00"};
        QTest::newRow("an hour, between marks")
            << QTime(10, 7, 30) << -3600
            << before + QStringList{"09:15", "09:30", "09:45", "10:00", "10:15"}
            << QStringList{"09:30 09:30утро", "10:00 10:00десять", "10:07 10:07семь",
                           "09:30 09:30утро", "10:00 10:00десять", "10:07 10:07семь"};
        // Back to 09:00:30, still a mark minute: its latch was set at 10:00, so 09:00 is not said.
        QTest::newRow("an hour, inside a mark minute")
            << QTime(10, 0, 30) << -3600
            << before + QStringList{"09:15", "09:30", "09:45", "10:00", "10:15"}
            << QStringList{"09:30 09:30утро", "10:00 10:00десять",
                           "09:30 09:30утро", "10:00 10:00десять", "10:07 10:07семь"};
        QTest::newRow("30 s, inside a due minute")
            << QTime(10, 0, 40) << -30
            << before + QStringList{"10:15"}
            << QStringList{"09:30 09:30утро", "10:00 10:00десять", "10:07 10:07семь"};
        QTest::newRow("2 min, back over a mark")
            << QTime(10, 1, 30) << -120
            << before + QStringList{"10:00", "10:15"}
            << QStringList{"09:30 09:30утро", "10:00 10:00десять", "10:00 10:00десять", "10:07 10:07семь"};
    }

    void clockSetBack()
    {
        QFETCH(QTime, at);
        QFETCH(int, bySeconds);
        QFETCH(QStringList, announced);
        QFETCH(QStringList, reminders);
        const QDate day(2026, 6, 16);
        RunningClock run(QDateTime(day, QTime(8, 59, 30)), true, true, true);
        addAlarms(run, {{"утро", QTime(9, 30), 0, {}}, {"десять", QTime(10, 0), 0, {}}, {"семь", QTime(10, 7), 0, {}}});
        run.time.passUntil(QDateTime(day, at));
        run.time.setClockBy(bySeconds * 1000LL);
        run.time.passUntil(QDateTime(day, QTime(10, 20)));
        QCOMPARE(format(run.announced, QStringLiteral("hh:mm")), announced);
        QCOMPARE(format(run.reminders, QStringLiteral("hh:mm")), reminders);
        QCOMPARE(run.errors, QStringList{});
    }
};

int main(int argc, char *argv[])
{
    // Berlin's changes of summer time, whatever the machine's own zone; set before Qt reads it.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QApplication app(argc, argv);
    TestLongRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_longrun.moc"
