// The alarm record and the alarm file: due rule, reminder, keys, reading and writing passes, texts,
// and the unsaved changes made again on a file another writer changed.
#include "FileSizeLimit.h"
#include "platform/DateText.h"
#include "platform/IniFile.h"
#include "platform/PlatformError.h"
#include "platform/TimeSource.h"
#include "schedule/AlarmChanges.h"
#include "schedule/AlarmFile.h"
#include "schedule/Reminder.h"
#include "schedule/TAlarm.h"
#include "TestKit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The clock of every case unless it sets its own: Tuesday 5 March 2024, 10:20:30.
const QDateTime Now(QDate(2024, 3, 5), QTime(10, 20, 30));




// The PlatformError message that work throws, or an empty text.
QString failureOf(const std::function<void()> &work)
{
    // A PlatformError is turned into its text here; an exception of another type passes on to the
    // caller. The empty return stands for "nothing was thrown", so callers compare with an empty
    // string to check that the work went through.
    try {
        work();
    } catch (const PlatformError &e) {
        return e.message();
    }
    return QString();
}

// The time goes through DateText::StrToTime, so a text it refuses throws from here and ends the
// case. Without a date the day part stays 0, which is what an alarm without a date is expected to
// have. The cast keeps the low 16 bits of recurring, so rules past 10, such as 65535, can be built
// as well.
TAlarm makeAlarm(const QString &message, const QString &time, bool sound, int recurring,
                 const QDate &date = QDate())
{
    TAlarm alarm;
    alarm.Message = message;
    alarm.Time = DateText::StrToTime(time);
    if (date.isValid())
        alarm.Time = TDateTime::combine(TDateTime::fromDate(date), alarm.Time);
    alarm.PlaySound = sound;
    alarm.Recurring = quint16(recurring);
    return alarm;
}

// The list borrows the addresses of the vector's elements. The vector has to outlive the list and
// must not grow meanwhile, as growing can move the elements. The loop variable has to stay a
// reference: with a copy, the addresses would be those of a temporary.
QList<const TAlarm *> pointers(const std::vector<TAlarm> &alarms)
{
    QList<const TAlarm *> list;
    for (const TAlarm &alarm : alarms)
        list << &alarm;
    return list;
}

// What a reading pass handed over, in order.
struct ReadResult
{
    // Owns the alarms. Tests that pass raw pointers on to AlarmFile::write take them from here, so
    // those pointers last only until this result is destroyed or assigned a new one.
    std::vector<std::unique_ptr<TAlarm>> alarms;

    // The default of -1 never equals a list size, so it gives the texts of the whole result. With
    // 0 the loop stops before the first alarm and the list is empty; readingPass relies on that
    // for rows that name no texts.
    QStringList texts(qsizetype most = -1) const
    {
        QStringList list;
        for (const auto &alarm : alarms) {
            if (list.size() == most)
                break;
            list << alarm->GetAlarmText();
        }
        return list;
    }
};

// Shared by staleKeysStay, writingPassRewritesOnce and failedWritingPass. staleKeysStay builds its
// expected bytes by replacing exact pieces of this text, namely the count and the first four keys
// of Alarm1, so a change here has to be made there too. Alarm1 is the one with a Date key.
const char SampleFile[] = "[Global Options]\n"
                          "AlarmCount=3\n"
                          "[Alarm1]\n"
                          "Message=Врач\n"
                          "Time=09:30\n"
                          "PlaySound=0\n"
                          "Recurring=8\n"
                          "Date=01.04.2024\n"
                          "[Alarm2]\n"
                          "Message=Two\n"
                          "Time=10:00\n"
                          "PlaySound=1\n"
                          "Recurring=0\n"
                          "[Alarm3]\n"
                          "Message=Three\n"
                          "Time=11:00\n"
                          "PlaySound=1\n"
                          "Recurring=0\n";

} // namespace

// Qt Test runs the private slots below, feeding each one that has a twin ending in _data the rows
// of that twin. The helpers above the slots are shared: note() collects what TAlarm::CheckAlarm
// returns, readAll() collects the alarms and faults of an AlarmFile, and freshPath() gives a file
// of its own. init() sets the clock and empties the collected results before each row, so a case
// may count from zero.
class TestAlarm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_temp;
    // Not reset by init(): it counts on over the whole run, so that two rows do not get the same
    // directory under m_temp.
    int m_count = 0;
    // Grows with each readAll(). A case that reads several times and checks the faults of one
    // reading has to clear it in between, as unreadableAlarmIsKept does.
    QStringList m_errors;
    struct Shown
    {
        QString text;
        bool sound;
    };
    // Collected since the row began, so the sizes compared in the tests are running totals, not
    // the number given by the last check.
    QList<Shown> m_reminders;
    std::function<void()> m_onReminder;

    // Notes the reminder a check gave, if any; whether there was one.
    bool note(const std::optional<Reminder> &reminder)
    {
        // A check without a reminder changes nothing here and does not run the hook. The tests can
        // therefore call this after each CheckAlarm and compare the totals.
        if (!reminder)
            return false;
        // Appended before the hook runs: changeOfTimeAtMidnight reads the last entry from inside
        // its hook, and shownOncePerDueMinute calls note() again from there.
        m_reminders.append({reminder->text, reminder->sound});
        if (m_onReminder)
            m_onReminder();
        return true;
    }

    // The faults a reading tells of, as it gives them (the error box adds the full stop).
    ReadResult readAll(AlarmFile &file)
    {
        ReadResult result;
        // AlarmFile::read hands over raw pointers, one call for each alarm it could read, and the
        // unique_ptr made in place takes them over at once. The returned faults are added after
        // the pass is done, so m_errors keeps the order of the readings.
        m_errors << file.read([&](TAlarm *alarm) { result.alarms.emplace_back(alarm); });
        return result;
    }

    // A path in a directory of its own, so that every case starts clean.
    QString freshPath()
    {
        // Counted up before use, so the first directory is "1". Just the directory is made: the
        // file itself does not exist until a case writes it, and the "no file" rows depend on
        // that.
        const QString dir = m_temp.filePath(QString::number(++m_count));
        QDir().mkpath(dir);
        return dir + QStringLiteral("/Alarms.ini");
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before each data row, but the _data functions run earlier, without
        // this clock. They therefore use the constant Now for "today" instead of asking the clock.
        setNow(Now);
        m_errors.clear();
        m_reminders.clear();
        // The hooks capture locals of their test function by reference. After that function
        // returns they would point at dead variables, so the hook has to go before another case
        // can call note().
        m_onReminder = nullptr;
    }

    void cleanup()
    {
        // Runs after each row, also after a failed one, so that a time set for one case does not
        // stay behind for the next.
        TimeSource::set({});
    }

    void dateText_data()
    {
        QTest::addColumn<bool>("isDate");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // hh:mm:ss or dd.MM.yyyy; empty: the error
        // The rows of both kinds share one table; this lambda and the one below fill in the isDate
        // column. An empty third argument says that the text has to be refused.
        const auto time = [](const char *name, const char *text, const char *expected) {
            QTest::newRow(name) << false << QString::fromUtf8(text) << QString::fromUtf8(expected);
        };
        const auto date = [](const char *name, const char *text, const char *expected) {
            QTest::newRow(name) << true << QString::fromUtf8(text) << QString::fromUtf8(expected);
        };
        time("hh:mm", "07:05", "07:05:00");
        time("blank for a leading zero", " 7:05", "07:05:00");
        time("with seconds", "7:05:30", "07:05:30");
        time("blanks around the parts", " 7 : 5 ", "07:05:00");
        time("last second of the day", "23:59:59", "23:59:59");
        time("midnight", "00:00", "00:00:00");
        time("hour 25", "25:00", "");
        time("hour 24", "24:00", "");
        time("minute 60", "07:60", "");
        time("second 60", "07:05:60", "");
        // Blanks may stand around digits, as in the rows above, but a part made of blanks alone is
        // refused and not taken as 0. Otherwise an untouched input mask would read as midnight.
        time("empty mask", "  :  ", "");
        time("empty", "", "");
        time("hour alone", "7", "");
        time("three digits", "007:05", "");
        time("four parts", "1:2:3:4", "");
        time("other separator", "07.05", "");
        time("trailing junk", "07:05x", "");
        date("leap day", "29.02.2024", "29.02.2024");
        date("no leap day", "29.02.2023", "");
        date("one-digit day and month", "1.4.2024", "01.04.2024");
        date("two-digit year this century", "05.03.24", "05.03.2024");
        // Counted from 2024, the year of the case clock, 74 is exactly 50 years ahead and stays
        // 2074. The next row's 75 would be 51 years ahead and goes back to 1975. The parsing
        // happens in dateText(), after init() has set that clock.
        date("two-digit year 50 years ahead", "05.03.74", "05.03.2074");
        date("two-digit year past 50 years ahead", "05.03.75", "05.03.1975");
        date("three-digit year", "05.03.024", "");
        date("31 April", "31.04.2024", "");
        date("month 13", "01.13.2024", "");
        date("ISO order", "2024-03-05", "");
        date("day and month only", "05.03", "");
        date("empty", "", "");
    }

    void dateText()
    {
        QFETCH(bool, isDate);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QString result;
        // Parses the text and formats the result again, so one expected string checks both
        // directions. When parsing throws, result stays empty and the message ends up in failure.
        const QString failure = failureOf([&] {
            result = isDate ? DateText::shortDate(DateText::StrToDate(text).date())
                            : DateText::longTime(DateText::StrToTime(text).time());
        });
        if (expected.isEmpty()) {
            const QLatin1String what(isDate ? "date" : "time");
            // The message quotes the text as it was given, blanks included: the empty mask has to
            // appear between the quotes with its blanks, not trimmed.
            QCOMPARE(failure, QStringLiteral("'%1' is not a valid %2").arg(text, what));
        } else {
            // Compared before the result, so that a text refused by mistake is reported with its
            // message and not merely as an empty string that differs from the expected one.
            QCOMPARE(failure, QString());
            QCOMPARE(result, expected);
            // A time on its own must not bring a day with it. The day part is how the other tests
            // tell an alarm with a date from one without.
            if (!isDate)
                QCOMPARE(DateText::StrToTime(text).day, qint64(0));
        }
    }

    void dateTextFormats()
    {
        // The date part and the seconds do not show in the alarm's time.
        const TDateTime value = TDateTime::combine(TDateTime::fromDate(QDate(2024, 4, 1)),
                                                   TDateTime::fromTime(QTime(7, 5, 59, 999)));
        // The value is one millisecond short of 07:06 and still gives 07:05: the minute is cut
        // off, not rounded. Rounding would show a time at which the alarm does not remind.
        QCOMPARE(DateText::formatTime(value), "07:05");
        // A default TDateTime has day 0 and no time passed since midnight, so it formats as
        // midnight.
        QCOMPARE(DateText::formatTime(TDateTime()), "00:00");
        QCOMPARE(DateText::shortDate(value.date()), "01.04.2024");
        // The year is filled up to four digits, so year 5 becomes 0005.
        QCOMPARE(DateText::shortDate(QDate(5, 1, 2)), "02.01.0005");
        QCOMPARE(DateText::longTime(QTime(23, 4, 5)), "23:04:05");
    }

    void due_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("recurring");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        const QDate tuesday(2024, 3, 5);
        // The argument d shadows nothing, and seconds are spelled out in each row because the
        // edges of the minute, second 0 and second 59, are what many rows are about.
        const auto at = [](const QDate &d, int h, int m, int s) { return QDateTime(d, QTime(h, m, s)); };

        QTest::newRow("every day, first second") << "07:05" << 0 << QDate() << at(tuesday, 7, 5, 0) << true;
        QTest::newRow("every day, last second; the alarm's seconds do not count")
            << "07:05:40" << 0 << QDate() << at(tuesday, 7, 5, 59) << true;
        QTest::newRow("every day, minute before") << "07:05" << 0 << QDate() << at(tuesday, 7, 4, 59) << false;
        QTest::newRow("every day, minute after") << "07:05" << 0 << QDate() << at(tuesday, 7, 6, 0) << false;
        QTest::newRow("every day, other hour") << "07:05" << 0 << QDate() << at(tuesday, 19, 5, 0) << false;
        QTest::newRow("every day, midnight") << "00:00" << 0 << QDate() << at(tuesday, 0, 0, 30) << true;

        // 3 March 2024 is a Sunday: weekday 1 falls on it, 7 on Saturday 9 March.
        for (int offset = 0; offset < 7; ++offset) {
            const QDate day = QDate(2024, 3, 3).addDays(offset);
            for (int weekday = 1; weekday <= 7; ++weekday) {
                // Offset 0 is the Sunday and weekday numbers start at 1, hence offset + 1: Tuesday
                // 5 March has offset 2 and is due for weekday 3. The two loops give 49 rows, 7 of
                // them due, so a rule shifted by a day fails on its own day and on the
                // neighbouring one.
                QTest::addRow("weekday %d on %s", weekday, qPrintable(day.toString(Qt::ISODate)))
                    << "07:05" << weekday << QDate() << at(day, 7, 5, 10) << (weekday == offset + 1);
            }
        }
        QTest::newRow("weekday, its day, other minute") << "07:05" << 3 << QDate() << at(tuesday, 7, 6, 0) << false;

        const auto oneDate = [&](const char *name, const QDateTime &now, bool due) {
            // The alarm's date is fixed to Tuesday 5 March and just the clock changes from row to
            // row.
            QTest::newRow(name) << "07:05" << 8 << tuesday << now << due;
        };
        oneDate("one date, that day", at(tuesday, 7, 5, 0), true);
        oneDate("one date, that day, other minute", at(tuesday, 7, 4, 0), false);
        oneDate("one date, the day after", at(tuesday.addDays(1), 7, 5, 0), false);
        oneDate("one date, the day before", at(tuesday.addDays(-1), 7, 5, 0), false);
        // Same day and month, other year: the whole date has to match, or a one-date alarm would
        // come back as a yearly one.
        oneDate("one date, a year later", at(tuesday.addYears(1), 7, 5, 0), false);

        // Monday to Friday and Saturday with Sunday over the week from Sunday 3 March, each day's
        // letter where the rule has it due, Sunday first.
        const struct
        {
            int rule;
            // Indexed by the day's offset from Sunday; a dash means not due. Saturday has offset 6
            // and so reads '-' for the first rule and 'S' for the second.
            const char *week;
        } spans[] = {{TAlarm::Workdays, "-MTWTF-"}, {TAlarm::Weekends, "S-----S"}};
        // Each rule goes through the whole week, so a day missing from a rule and a day too many
        // both fail. Together the two rules cover each day exactly once.
        for (const auto &span : spans) {
            for (int offset = 0; offset < 7; ++offset) {
                const QDate day = QDate(2024, 3, 3).addDays(offset);
                QTest::addRow("rule %d on %s", span.rule, qPrintable(day.toString(Qt::ISODate)))
                    << "07:05" << span.rule << QDate() << at(day, 7, 5, 10) << (span.week[offset] != '-');
            }
        }
        QTest::newRow("Monday to Friday, its day, other minute")
            << "07:05" << 9 << QDate() << at(tuesday, 7, 6, 0) << false;

        // The values 0 to 10 have a meaning, so 11 is the first without one and 65535 the largest
        // the field can hold. The row also sets the alarm's date to the day of the check and its
        // time to the minute: a rule that fell back to "every day" or "one date" would be due and
        // fail here.
        for (int never : {11, 42, 65535})
            QTest::addRow("never: %d", never) << "07:05" << never << tuesday << at(tuesday, 7, 5, 0) << false;
    }

    void due()
    {
        QFETCH(QString, time);
        QFETCH(int, recurring);
        QFETCH(QDate, date);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        // CheckAlarm() is called without a time below, so the moment it judges has to come from
        // the clock set here.
        setNow(now);
        TAlarm alarm = makeAlarm(QStringLiteral("x"), time, true, recurring, date);
        note(alarm.CheckAlarm());
        QCOMPARE(m_reminders.size(), due ? 1 : 0);
        // The flag has to follow the rule in both directions: set when the minute was due, and
        // still false when nothing was shown.
        QCOMPARE(alarm.Shown, due);
        // Shown from earlier in the minute: nothing more; shown in a minute gone by: cleared.
        alarm.Shown = true;
        note(alarm.CheckAlarm());
        // The size is a total over both checks. For a due row it has to stay at 1, which means
        // that the second check added nothing.
        QCOMPARE(m_reminders.size(), due ? 1 : 0);
        QCOMPARE(alarm.Shown, due);
    }

    // One reminder per due minute, also while its box is still open and the checks go on.
    void shownOncePerDueMinute()
    {
        TAlarm alarm = makeAlarm(QStringLiteral("Обед"), QStringLiteral("07:05"), true, TAlarm::EveryDay);
        // Collects one entry for each reminder given, also one given from inside the hook. Two
        // reminders in time and one late make three entries; a second reminder from a nested check
        // would add a fourth.
        QList<bool> shownWhileOpening;
        int depth = 0;
        // Stands for the open reminder box: note() is still in the outer call while the alarm is
        // checked again. The depth count lets just the outermost call check again, so an alarm
        // that did remind twice fails the comparison at the end and does not recurse without end.
        m_onReminder = [&] {
            shownWhileOpening << alarm.Shown;
            // The two-second timer fires again before the box is closed.
            if (depth++ == 0)
                note(alarm.CheckAlarm());
            --depth;
        };
        const QDate tuesday(2024, 3, 5);
        const struct
        {
            QDateTime now;
            // Total since the case began. The 1 at 07:06:03 means that nothing came after the
            // reminder of 07:05:00.
            int reminders;
            // The flag after the check. It holds through the due minute and is cleared by the
            // first check outside it, which lets the same time remind again the next day.
            bool shown;
        } steps[] = {
            {QDateTime(tuesday, QTime(7, 4, 58)), 0, false},
            {QDateTime(tuesday, QTime(7, 5, 0)), 1, true},
            {QDateTime(tuesday, QTime(7, 5, 2)), 1, true},
            {QDateTime(tuesday, QTime(7, 5, 59)), 1, true},
            {QDateTime(tuesday, QTime(7, 6, 1)), 1, false},
            {QDateTime(tuesday, QTime(7, 6, 3)), 1, false},
            {QDateTime(tuesday.addDays(1), QTime(7, 5, 30)), 2, true},
            {QDateTime(tuesday.addDays(1), QTime(7, 5, 32)), 2, true},
            // Asleep over the whole minute: shown late at the first check after it.
            {QDateTime(tuesday.addDays(2), QTime(7, 4, 59)), 2, false},
            {QDateTime(tuesday.addDays(2), QTime(7, 6, 1)), 3, false},
        };
        // One alarm goes through the whole table, so the steps depend on each other and their
        // order matters: the moment of one check is where the next one starts looking for missed
        // minutes.
        for (const auto &step : steps) {
            setNow(step.now);
            note(alarm.CheckAlarm());
            // The message names the step's time, as the failing line is the same for the whole
            // table.
            QVERIFY2(m_reminders.size() == step.reminders, qPrintable(step.now.toString()));
            QVERIFY2(alarm.Shown == step.shown, qPrintable(step.now.toString()));
        }
        // Set before a reminder in time opens; a late one leaves its minute free to remind.
        QCOMPARE(shownWhileOpening, (QList<bool>{true, true, false}));
    }

    // Minutes that no check saw (a sleep, a stopped process, a clock set forward, the clock not
    // running): the latest due minute among them is shown late, once, with a line saying when it
    // was due; a due minute of its own comes first; a clock set back shows nothing late. Before
    // the check at `to`, the alarm was checked, passed over as an unticked line is, or taken up
    // from an earlier run at `from`, or never looked at.
    void lateReminders_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("recurring");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("before"); // check, pass over, resume, or none
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QStringList>("shown"); // at `to`
        const QDate tuesday(2024, 3, 5);
        // Days are counted from Tuesday 5 March: at(-1, ...) is Monday 4 and at(7, ...) is Tuesday
        // 12 March.
        const auto at = [&](int days, int h, int m, int s = 0) { return QDateTime(tuesday.addDays(days), QTime(h, m, s)); };
        // A late reminder is the ordinary text, a line break and the line with the moment it was
        // due. That moment is worded as seen from the check: today, yesterday, or a full date for
        // days further back.
        const auto late = [](const char *when) { return QStringLiteral("07:05Чай\nПропущенное напоминание: ") + QString::fromUtf8(when); };
        const QString daily = QStringLiteral("07:05Чай");
        const auto row = [&](const char *name, int recurring, QDate date, const char *before, QDateTime from, QDateTime to,
                             QStringList shown) {
            QTest::newRow(name) << "07:05" << recurring << date << before << from << to << shown;
        };

        row("asleep over its minute", 0, {}, "check", at(0, 7, 4, 30), at(0, 7, 31), {late("сегодня в 07:05")});
        row("asleep overnight", 0, {}, "check", at(-1, 23, 0), at(0, 8, 0), {late("сегодня в 07:05")});
        // Seven minutes were missed, 07:05 on each day from 5 to 11 March. The last of them is on
        // Monday 11, the day before the check, so the line says yesterday.
        row("a week asleep: the latest only", 0, {}, "check", at(0, 7, 0), at(7, 6, 0), {late("вчера в 07:05")});
        // The two checks are 61 seconds apart and yet none fell into 07:05. A check that comes a
        // little late is enough for a minute to be missed, not just a long sleep.
        row("the minute before this one", 0, {}, "check", at(0, 7, 4, 59), at(0, 7, 6, 0), {late("сегодня в 07:05")});
        // 4 is Wednesday, 6 March.
        row("weekday days ago", 4, {}, "check", at(-1, 8, 0), at(4, 9, 0), {late("06.03.2024 в 07:05")});
        row("weekday yesterday", 4, {}, "check", at(0, 8, 0), at(2, 9, 0), {late("вчера в 07:05")});
        // From Thursday 7 to Saturday 9 March there is no Wednesday, so nothing was missed.
        row("weekday not in the span", 4, {}, "check", at(2, 8, 0), at(4, 9, 0), {});
        // The date is Wednesday 6 March, inside the span, and two days before the check on Friday,
        // so it is given in full.
        row("one date in the span", 8, tuesday.addDays(1), "check", at(0, 8, 0), at(3, 9, 0), {late("06.03.2024 в 07:05")});
        row("one date before the span", 8, tuesday.addDays(-4), "check", at(0, 8, 0), at(3, 9, 0), {});
        row("one date after the span", 8, tuesday.addDays(5), "check", at(0, 8, 0), at(3, 9, 0), {});
        row("never due", 11, {}, "check", at(-3, 8, 0), at(3, 9, 0), {});
        // Friday 8, Saturday 9, Sunday 10 and Monday 11 March; 9 is Monday to Friday, 10 Saturday
        // and Sunday.
        row("Monday to Friday, asleep from Friday evening to Monday", 9, {}, "check", at(3, 20, 0), at(6, 9, 0),
            {late("сегодня в 07:05")});
        // On Friday 07:05 had passed before the last check at 08:00, and the rule skips Saturday
        // and Sunday, so the span holds no due minute although it is two and a half days long.
        row("Monday to Friday, asleep from Friday 08:00 to Sunday", 9, {}, "check", at(3, 8, 0), at(5, 20, 0), {});
        // Looking back from Sunday 10 March, the search has to step over Sunday and Saturday to
        // reach Friday 8.
        row("Monday to Friday, a week asleep: Friday's", 9, {}, "check", at(-1, 8, 0), at(5, 9, 0),
            {late("08.03.2024 в 07:05")});
        // The current minute is due itself, so the plain text is expected, without the line about
        // a missed reminder.
        row("Monday to Friday, woken on Monday in its minute", 9, {}, "check", at(3, 20, 0), at(6, 7, 5, 10), {daily});
        // Both Saturday's and Sunday's 07:05 were missed; one reminder is expected, for the later
        // of them.
        row("Saturday and Sunday, asleep from Friday 08:00 to Sunday", 10, {}, "check", at(3, 8, 0), at(5, 20, 0),
            {late("сегодня в 07:05")});
        row("Saturday and Sunday, asleep from Friday evening to Monday", 10, {}, "check", at(3, 20, 0), at(6, 9, 0),
            {late("вчера в 07:05")});
        row("Saturday and Sunday, asleep from Monday to Friday", 10, {}, "check", at(-1, 8, 0), at(3, 9, 0), {});
        // The search back from Tuesday 12 March passes Tuesday and Monday before it finds Sunday
        // 10, two days away and therefore written as a date.
        row("Saturday and Sunday, asleep to Tuesday: Sunday's", 10, {}, "check", at(0, 8, 0), at(7, 9, 0),
            {late("10.03.2024 в 07:05")});
        // Shown in its minute, asleep until the same minute a day later: shown again, in time.
        // Woken just before its minute after a day asleep: yesterday's late, then today's in time.
        row("late, then in time a second on", 0, {}, "check", at(-1, 7, 4), at(0, 7, 4, 59),
            {late("вчера в 07:05"), daily});
        // The alarm was shown at 07:05:30 the day before and not checked since, so its Shown flag
        // is still set. The same minute of another day must not count as already shown.
        row("its own minute a day later", 0, {}, "check", at(0, 7, 5, 30), at(1, 7, 5, 10), {daily});
        // Seven earlier minutes were missed, from 5 to 11 March, but the check falls into a due
        // minute. That one is shown in time and the missed ones are dropped.
        row("its own minute after a week asleep", 0, {}, "check", at(0, 6, 0), at(7, 7, 5, 10), {daily});
        // The minute of the previous check has been dealt with, so the missed span begins after
        // it. If it were counted in, the alarm shown at 07:05:30 would come again as late.
        row("the previous check's minute left out", 0, {}, "check", at(0, 7, 5, 30), at(0, 7, 40), {});
        // The check lies before the previous one, so there is no span to search. The 07:05 that is
        // now ahead again can still remind when its time comes.
        row("set back over its minute", 0, {}, "check", at(0, 7, 31), at(0, 7, 0), {});
        row("set back a day", 0, {}, "check", at(1, 9, 0), at(0, 9, 0), {});
        row("set forward into its minute", 0, {}, "check", at(0, 6, 40), at(0, 7, 5, 20), {daily});
        // No earlier check gives the alarm a point to start from, so a time that passed before it
        // was added is not taken for a missed one.
        row("never checked: added after its time", 0, {}, "none", QDateTime(), at(0, 7, 31), {});
        // Passing over moves the starting point on without a reminder. The minute spent unticked
        // is then gone and is not reported after the line is ticked again.
        row("passed over, as an unticked line, in its minute", 0, {}, "pass over", at(0, 7, 5, 58), at(0, 7, 31), {});
        // The earlier run ended on 27 February, so several days were missed; today's 07:05 is the
        // latest and the one shown.
        row("an earlier run up to before its minute", 0, {}, "resume", at(-7, 12, 0), at(0, 9, 0), {late("сегодня в 07:05")});
        row("an earlier run that showed it", 0, {}, "resume", at(0, 7, 5, 20), at(0, 9, 0), {});
        // Both moments lie in 07:05. The restarted program takes that minute as shown by the
        // earlier run and does not repeat it.
        row("an earlier run that showed it, this minute", 0, {}, "resume", at(0, 7, 5, 20), at(0, 7, 5, 50), {});
        row("an earlier run, due now", 0, {}, "resume", at(0, 7, 4, 20), at(0, 7, 5, 50), {daily});
        // A moment still to come (the clock started before its time was set): nothing late, and a
        // due minute in the time before it still reminds in time.
        row("an earlier run's moment still to come", 0, {}, "resume", at(1, 22, 0), at(0, 9, 0), {});
        row("an earlier run's moment to come, due now", 0, {}, "resume", at(1, 22, 0), at(0, 7, 5, 50), {daily});
    }

    void lateReminders()
    {
        QFETCH(QString, time);
        QFETCH(int, recurring);
        QFETCH(QDate, date);
        QFETCH(QString, before);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QStringList, shown);
        // Each row runs twice, with a new alarm and an empty list. Whether a reminder is given
        // must not depend on the sound setting, and a late one has to carry the setting just as
        // one in time does.
        for (const bool sound : {true, false}) {
            m_reminders.clear();
            TAlarm alarm = makeAlarm(QStringLiteral("Чай"), time, sound, recurring, date);
            if (before == QLatin1String("check"))
                note(alarm.CheckAlarm(from));
            else if (before == QLatin1String("pass over"))
                alarm.PassOver(from);
            else if (before == QLatin1String("resume"))
                alarm.ResumeFrom(from);
            // The check at `from` may have given a reminder of its own, as in the rows that start
            // at 07:05:30. Counting starts after it, so that the expected texts cover what comes
            // from `to` on.
            const qsizetype earlier = m_reminders.size();
            // The return value tells whether this one check reminded. The collected texts alone
            // would not show whether a reminder came now or two seconds later.
            QCOMPARE(note(alarm.CheckAlarm(to)), !shown.isEmpty());
            // The checks two seconds on find nothing more to show.
            note(alarm.CheckAlarm(to.addSecs(2)));
            // In the row that wakes at 07:04:59, the check before this one, at 07:05:01, gives the
            // reminder in time. This one lies in the same minute and must add nothing.
            note(alarm.CheckAlarm(to.addSecs(4)));
            QStringList texts;
            for (qsizetype i = earlier; i < m_reminders.size(); ++i) {
                texts << m_reminders[i].text;
                QCOMPARE(m_reminders[i].sound, sound);
            }
            QCOMPARE(texts, shown);
        }
    }

    // Changes of time that skip midnight (the wall clock goes from 23:59:59 to 01:00) and that
    // repeat the hour before it, in zones that have them, checked every 2 s through the night: an
    // alarm due in the skipped hour reminds in time at 01:00, not as missed; one due in the
    // repeated hour reminds once.
    void changeOfTimeAtMidnight_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("from"); // local time there; the checks run for three hours
        QTest::addColumn<QStringList>("shown"); // "dd.MM hh:mm offset text"
        const auto from = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(22, 50)); };
        // Both alarms have their time inside the skipped hour and are expected at 01:00 on the
        // clock, but with their own times, 00:00 and 00:30, in the text. %1 is the day and %2 the
        // offset from UTC after the change.
        const QStringList skipped{"%1 01:00 %2 00:00Полночь", "%1 01:00 %2 00:30Полчаса"};
        const auto at = [](const QStringList &texts, const char *day, const char *offset) {
            QStringList out;
            for (const QString &t : texts)
                out << t.arg(QLatin1String(day), QLatin1String(offset));
            return out;
        };
        // The alarm at 23:30 reminds before the change, at the old offset; the other two after it,
        // at the new one. The offset in each text shows on which side the reminder came.
        QTest::newRow("Santiago, into September")
            << QByteArray("America/Santiago") << from(2026, 9, 5)
            << QStringList{"05.09 23:30 UTC-04:00 23:30Вечер"} + at(skipped, "06.09", "UTC-03:00");
        QTest::newRow("Cairo, into April")
            << QByteArray("Africa/Cairo") << from(2026, 4, 23)
            << QStringList{"23.04 23:30 UTC+02:00 23:30Вечер"} + at(skipped, "24.04", "UTC+03:00");
        QTest::newRow("Beirut, into March")
            << QByteArray("Asia/Beirut") << from(2026, 3, 28)
            << QStringList{"28.03 23:30 UTC+02:00 23:30Вечер"} + at(skipped, "29.03", "UTC+03:00");
        // The clock goes back from midnight to 23:00, so 23:30 comes twice, first at UTC-03:00 and
        // then at UTC-04:00; just the first is expected. Three hours from 22:50 end at 00:50 at
        // the new offset, late enough for 00:30 to be seen.
        QTest::newRow("Santiago, the hour before midnight twice")
            << QByteArray("America/Santiago") << from(2026, 4, 4)
            << QStringList{"04.04 23:30 UTC-03:00 23:30Вечер", "05.04 00:00 UTC-04:00 00:00Полночь",
                           "05.04 00:30 UTC-04:00 00:30Полчаса"};
    }

    void changeOfTimeAtMidnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, from);
        QFETCH(QStringList, shown);
        const QByteArray zoneBefore = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library keeps the zone it has read; this makes it read TZ again before local times
        // are worked out.
        tzset();
        // A failed QCOMPARE returns from the function at once. The guard runs on that path too, so
        // the zone of this row does not reach the cases after it.
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", zoneBefore);
            tzset();
        });
        // The value in the row was made while another zone was in force. Building it anew from its
        // date and time parts makes 22:50 mean 22:50 in the zone of this row.
        const QDateTime start = QDateTime(from.date(), from.time()); // in the zone just set
        // At 01:00 two alarms remind in the same step, so their order in this list decides the
        // order of the expected texts.
        std::vector<TAlarm> alarms{makeAlarm(QStringLiteral("Вечер"), QStringLiteral("23:30"), false, TAlarm::EveryDay),
                                   makeAlarm(QStringLiteral("Полночь"), QStringLiteral("00:00"), false, TAlarm::EveryDay),
                                   makeAlarm(QStringLiteral("Полчаса"), QStringLiteral("00:30"), false, TAlarm::EveryDay)};
        // The alarm keeps the change of time it worked out for one day: another day's first.
        alarms[0].DueMinuteOn(QDate(2000, 1, 1));
        QStringList seen;
        // Notes the wall clock at the moment of the reminder together with its offset, since in
        // the repeated hour the clock time alone would not tell the first 23:30 from the second.
        m_onReminder = [&] {
            const QDateTime t = TimeSource::now();
            // In seconds, negative west of Greenwich: -14400 gives the sign "-" and 14400 / 3600 =
            // 4, filled up to "04". The text has a fixed ":00", which fits the whole-hour offsets
            // of these zones.
            const int offset = t.offsetFromUtc();
            seen << t.toString(QStringLiteral("dd.MM hh:mm ")) + QStringLiteral("UTC%1%2:00 ")
                        .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                        .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                    + m_reminders.last().text;
        };
        // Steps through real time, 5400 checks of 2 seconds, and lets the zone turn each moment
        // into a wall clock time. Adding to a local time would not reproduce the skipped and the
        // repeated hour as a running clock passes through them.
        for (qint64 ms = start.toMSecsSinceEpoch(); ms < start.toMSecsSinceEpoch() + 3 * 3600 * 1000; ms += 2000) {
            setNow(QDateTime::fromMSecsSinceEpoch(ms));
            for (TAlarm &alarm : alarms)
                note(alarm.CheckAlarm());
        }
        QCOMPARE(seen, shown);
    }

    void reminderText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("text");
        QTest::newRow("no separator") << "Обед" << "7:05" << true << "07:05Обед";
        QTest::newRow("seconds not shown, silent") << "Обед" << "07:05:30" << false << "07:05Обед";
        // Without a message the text is the time alone, with nothing after it.
        QTest::newRow("empty message") << "" << "23:59" << true << "23:59";
        QTest::newRow("blanks kept") << "  a b " << "00:00" << false << "00:00  a b ";
    }

    // What a screen reader reads for an alarm's line: the time, the message and the repeat rule
    // apart, where the line shows the time and the message run together.
    void spokenText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("recurring");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("workdays") << "Планёрка" << 9 << "09:30, Планёрка, по будням";
        QTest::newRow("weekends") << "Рынок" << 10 << "09:30, Рынок, по выходным";
        QTest::newRow("every day") << "Чай" << 0 << "09:30, Чай, ежедневно";
        QTest::newRow("Sunday") << "Звонок" << 1 << "09:30, Звонок, по воскресеньям";
        QTest::newRow("Monday") << "a" << 2 << "09:30, a, по понедельникам";
        QTest::newRow("Tuesday") << "a" << 3 << "09:30, a, по вторникам";
        QTest::newRow("Wednesday") << "a" << 4 << "09:30, a, по средам";
        QTest::newRow("Thursday") << "a" << 5 << "09:30, a, по четвергам";
        QTest::newRow("Friday") << "a" << 6 << "09:30, a, по пятницам";
        QTest::newRow("Saturday") << "a" << 7 << "09:30, a, по субботам";
        // spokenText() gives an alarm with this rule the date 21 December 2026; the other rows
        // have no date.
        QTest::newRow("one date") << "Врач" << 8 << "09:30, Врач, 21 декабря 2026";
        QTest::newRow("never due") << "Старое" << 11 << "09:30, Старое, никогда";
        QTest::newRow("no message") << "" << 0 << "09:30, ежедневно";
        // A message of blanks is left out like an empty one. Otherwise there would be a pause
        // between two commas with nothing read in it.
        QTest::newRow("blanks only") << "   " << 0 << "09:30, ежедневно";
    }
    void spokenText()
    {
        QFETCH(QString, message);
        QFETCH(int, recurring);
        QFETCH(QString, spoken);
        // The date is passed just for the one-date rule, so the remaining rows check that the
        // repeat wording comes from the rule number alone.
        const TAlarm alarm = makeAlarm(message, QStringLiteral("09:30"), true, recurring,
                                       recurring == TAlarm::OneDate ? QDate(2026, 12, 21) : QDate());
        QCOMPARE(alarm.GetSpokenText(), spoken);
        QCOMPARE(alarm.GetAlarmText(), QStringLiteral("09:30") + message); // the line shows it as before
    }

    void reminderText()
    {
        QFETCH(QString, message);
        QFETCH(QString, time);
        QFETCH(bool, sound);
        QFETCH(QString, text);
        TAlarm alarm = makeAlarm(message, time, sound, TAlarm::EveryDay);
        QCOMPARE(alarm.GetAlarmText(), text);
        // Puts the clock on the alarm's own time, seconds included, so that the check below is due
        // whatever time the row has.
        setNow(QDateTime(Now.date(), alarm.Time.time()));
        note(alarm.CheckAlarm());
        // Checked before the entry is used: with an empty list the comparison ends the case here
        // and index 0 is not touched.
        QCOMPARE(m_reminders.size(), 1);
        QCOMPARE(m_reminders[0].text, text);
        QCOMPARE(m_reminders[0].sound, sound);
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("recurring");
        QTest::addColumn<QDate>("date"); // null: no date part
        const QDate today = Now.date();
        const QDate april(2024, 4, 1);

        // The defaults, as the rows without keys expect them: the message "Reminder !", the
        // clock's time with its seconds, sound on, every day and no date.
        QTest::newRow("no file") << QByteArray() << "Reminder !" << "10:20:30" << true << 0 << QDate();
        QTest::newRow("no section") << QByteArray("[Alarm2]\nMessage=x\nTime=07:05\n")
                                    << "Reminder !" << "10:20:30" << true << 0 << QDate();
        QTest::newRow("no keys") << QByteArray("[Alarm1]\nOther=1\n")
                                 << "Reminder !" << "10:20:30" << true << 0 << QDate();
        QTest::newRow("every key") << QByteArray("[Alarm1]\nMessage=Обед\nTime=07:05\nPlaySound=0\nRecurring=3\n")
                                   << "Обед" << "07:05:00" << false << 3 << QDate();
        QTest::newRow("names without case") << QByteArray("[ALARM1]\nmessage=x\nTIME=07:05\nplaysound=0\n")
                                            << "x" << "07:05:00" << false << 0 << QDate();
        QTest::newRow("time with seconds") << QByteArray("[Alarm1]\nTime=7:05:30\n")
                                           << "Reminder !" << "07:05:30" << true << 0 << QDate();
        QTest::newRow("one date") << QByteArray("[Alarm1]\nTime=07:05\nRecurring=8\nDate=01.04.2024\n")
                                  << "Reminder !" << "07:05:00" << true << 8 << april;
        QTest::newRow("one date without Date: today") << QByteArray("[Alarm1]\nTime=07:05\nRecurring=8\n")
                                                      << "Reminder !" << "07:05:00" << true << 8 << today;
        // With neither Time nor Date both parts come from the clock: 5 March at 10:20:30.
        QTest::newRow("one date alone: now") << QByteArray("[Alarm1]\nRecurring=8\n")
                                             << "Reminder !" << "10:20:30" << true << 8 << today;
        // 65544 is 65536 + 8, so the low 16 bits are 8. The cut has to come before the rule is
        // tested, as the Date key is expected to be read too.
        QTest::newRow("low 16 bits: 65544 is one date")
            << QByteArray("[Alarm1]\nTime=07:05\nRecurring=65544\nDate=01.04.2024\n")
            << "Reminder !" << "07:05:00" << true << 8 << april;
        QTest::newRow("low 16 bits: -1 is 65535") << QByteArray("[Alarm1]\nRecurring=-1\n")
                                                  << "Reminder !" << "10:20:30" << true << 65535 << QDate();
        QTest::newRow("hexadecimal Recurring") << QByteArray("[Alarm1]\nRecurring=0x7\n")
                                               << "Reminder !" << "10:20:30" << true << 7 << QDate();
        QTest::newRow("Recurring not a number") << QByteArray("[Alarm1]\nRecurring=daily\n")
                                                << "Reminder !" << "10:20:30" << true << 0 << QDate();
        // A text that is no number gives the default, which is on, and not 0, which would turn the
        // sound off.
        QTest::newRow("PlaySound not a number") << QByteArray("[Alarm1]\nPlaySound=no\n")
                                                << "Reminder !" << "10:20:30" << true << 0 << QDate();
        QTest::newRow("PlaySound any non-zero") << QByteArray("[Alarm1]\nPlaySound=2\n")
                                                << "Reminder !" << "10:20:30" << true << 0 << QDate();
        // The Date here could not be parsed. Reading it for a weekday alarm would throw, and the
        // alarm would be lost over a key it does not use.
        QTest::newRow("Date not read when not one date")
            << QByteArray("[Alarm1]\nTime=07:05\nRecurring=3\nDate=garbage\n")
            << "Reminder !" << "07:05:00" << true << 3 << QDate();
        QTest::newRow("blanks around a message dropped") << QByteArray("[Alarm1]\nMessage=  Lunch  \n")
                                                         << "Lunch" << "10:20:30" << true << 0 << QDate();
        QTest::newRow("one pair of quotes removed") << QByteArray("[Alarm1]\nMessage=\"  Lunch  \"\n")
                                                    << "  Lunch  " << "10:20:30" << true << 0 << QDate();
        // A key that is present with no value is a message the user left empty; the default is for
        // a missing key.
        QTest::newRow("empty message is no default") << QByteArray("[Alarm1]\nMessage=\n")
                                                     << "" << "10:20:30" << true << 0 << QDate();
    }

    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(QString, time);
        QFETCH(bool, sound);
        QFETCH(int, recurring);
        QFETCH(QDate, date);
        const QString path = freshPath();
        // A null array means that no file is to be made, which differs from a file with nothing in
        // it.
        if (!file.isNull())
            writeBytes(path, file);
        TAlarm alarm;
        // Set beforehand to see that loading leaves it alone: the keys describe the alarm, while
        // Shown belongs to the running program.
        alarm.Shown = true;
        alarm.LoadFromIni(IniFile(path), QStringLiteral("Alarm1"));
        QCOMPARE(alarm.Message, message);
        QCOMPARE(DateText::longTime(alarm.Time.time()), time);
        QCOMPARE(alarm.PlaySound, sound);
        QCOMPARE(int(alarm.Recurring), recurring);
        // Day 0 means no date. The expected day is worked out through TDateTime itself, so the
        // test does not depend on how days are counted.
        QCOMPARE(alarm.Time.day, date.isValid() ? TDateTime::fromDate(date).day : 0);
        QVERIFY(alarm.Shown);
        // Reading alone must not create a file where there was none.
        QCOMPARE(QFile::exists(path), !file.isNull());
    }

    void loadFailure_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message"); // read before the failing key
        // The message is expected to be filled in already when the time fails, so an alarm whose
        // load threw is half read and not untouched.
        QTest::newRow("hour 25") << QByteArray("[Alarm1]\nMessage=Обед\nTime=25:00\n")
                                 << "'25:00' is not a valid time" << "Обед";
        // An empty Time is a fault, unlike a missing one, which gives the current time.
        QTest::newRow("empty time") << QByteArray("[Alarm1]\nTime=\n") << "'' is not a valid time" << "Reminder !";
        QTest::newRow("no such date") << QByteArray("[Alarm1]\nMessage=x\nRecurring=8\nDate=29.02.2023\n")
                                      << "'29.02.2023' is not a valid date" << "x";
        // 65544 stands for rule 8 after the cut to 16 bits, so the bad date is met. The alarm has
        // the default message by then, as the section has none.
        QTest::newRow("date read for 65544") << QByteArray("[Alarm1]\nRecurring=65544\nDate=soon\n")
                                             << "'soon' is not a valid date" << "Reminder !";
    }

    void loadFailure()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        QFETCH(QString, message);
        const QString path = freshPath();
        writeBytes(path, file);
        TAlarm alarm;
        // The IniFile is a temporary that lives until the call returns, long enough for the load.
        QCOMPARE(failureOf([&] { alarm.LoadFromIni(IniFile(path), QStringLiteral("Alarm1")); }), error);
        QCOMPARE(alarm.Message, message);
    }

    void save_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("recurring");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QByteArray>("section");
        QTest::newRow("every day, seconds not written")
            << "Обед" << "7:05:30" << true << 0 << QDate()
            << QByteArray("[Alarm7]\nMessage=Обед\nTime=07:05\nPlaySound=1\nRecurring=0\n");
        QTest::newRow("one date") << "Врач" << "09:30" << false << 8 << QDate(2024, 4, 1)
                                  << QByteArray("[Alarm7]\nMessage=Врач\nTime=09:30\nPlaySound=0\nRecurring=8\n"
                                                "Date=01.04.2024\n");
        QTest::newRow("weekday") << "x" << "00:00" << true << 7 << QDate()
                                 << QByteArray("[Alarm7]\nMessage=x\nTime=00:00\nPlaySound=1\nRecurring=7\n");
        QTest::newRow("Monday to Friday") << "x" << "06:45" << false << 9 << QDate()
                                          << QByteArray("[Alarm7]\nMessage=x\nTime=06:45\nPlaySound=0\nRecurring=9\n");
        // A rule number without a meaning is written as it is, so a file that has one does not
        // lose it by being saved.
        QTest::newRow("never due, written unchanged")
            << "x" << "23:59" << true << 65535 << QDate()
            << QByteArray("[Alarm7]\nMessage=x\nTime=23:59\nPlaySound=1\nRecurring=65535\n");
        // Reading drops blanks at the edges, so they survive only inside quotes.
        QTest::newRow("blank-edged message quoted to read back")
            << "  Lunch  " << "12:00" << true << 0 << QDate()
            << QByteArray("[Alarm7]\nMessage=\"  Lunch  \"\nTime=12:00\nPlaySound=1\nRecurring=0\n");
        // Reading takes off one pair of quotes. A message that has quotes of its own gets a second
        // pair, and the inner one is left after the reading.
        QTest::newRow("quoted message quoted again")
            << "\"Lunch\"" << "12:00" << true << 0 << QDate()
            << QByteArray("[Alarm7]\nMessage=\"\"Lunch\"\"\nTime=12:00\nPlaySound=1\nRecurring=0\n");
    }

    // The section as written, and the alarm read back from it.
    void save()
    {
        QFETCH(QString, message);
        QFETCH(QString, time);
        QFETCH(bool, sound);
        QFETCH(int, recurring);
        QFETCH(QDate, date);
        QFETCH(QByteArray, section);
        const QString path = freshPath();
        const TAlarm alarm = makeAlarm(message, time, sound, recurring, date);
        IniFile ini(path);
        alarm.SaveToIni(ini, QStringLiteral("Alarm7"));
        // Read while ini still exists: the keys have to be in the file when SaveToIni returns, not
        // first when the IniFile is destroyed. The bytes also fix the order of the keys.
        QCOMPARE(readBytes(path), section);

        TAlarm back;
        back.LoadFromIni(IniFile(path), QStringLiteral("Alarm7"));
        QCOMPARE(back.Message, message);
        // The texts are compared and not the times, as seconds are not written: 7:05:30 comes back
        // as 07:05:00.
        QCOMPARE(back.GetAlarmText(), alarm.GetAlarmText());
        QCOMPARE(back.Time.day, alarm.Time.day);
        // 60000 milliseconds are one minute, so a remainder of 0 says that the time read back has
        // no seconds.
        QCOMPARE(back.Time.msecs % 60000, 0);
        QCOMPARE(back.PlaySound, sound);
        QCOMPARE(back.Recurring, alarm.Recurring);
    }

    void readingPass_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("first"); // the texts of the first alarms read
        QTest::addColumn<QStringList>("errors");
        // Each section has its own number as its message, so the text of alarm 1 is "07:05"
        // followed by "1", which gives "07:051". The order of the numbers is the order of the
        // sections in the file.
        const auto alarms = [](std::initializer_list<int> numbers) {
            QByteArray sections;
            for (int n : numbers)
                sections += "[Alarm" + QByteArray::number(n) + "]\nMessage=" + QByteArray::number(n) + "\nTime=07:05\n";
            return sections;
        };
        // Builds the fault for a count above the bound. The count is passed as text because it
        // appears in decimal, also where the file has it in hexadecimal.
        const auto tooMany = [](const char *count, int read) {
            return QStringList{QStringLiteral("Alarms.ini: \"AlarmCount\" %1 is more than the file holds; "
                                              "only %2 alarms are read")
                                   .arg(QLatin1String(count))
                                   .arg(read)};
        };
        QTest::newRow("no file") << QByteArray() << 0 << QStringList() << QStringList();
        // The count alone decides how many alarms are read; sections without a count are left
        // unread.
        QTest::newRow("no count") << alarms({1, 2}) << 0 << QStringList() << QStringList();
        QTest::newRow("count 0") << "[Global Options]\nAlarmCount=0\n" + alarms({1}) << 0 << QStringList()
                                 << QStringList();
        QTest::newRow("negative count") << "[Global Options]\nAlarmCount=-3\n" + alarms({1}) << 0 << QStringList()
                                        << QStringList();
        QTest::newRow("count not a number") << "[Global Options]\nAlarmCount=two\n" + alarms({1}) << 0
                                            << QStringList() << QStringList();
        QTest::newRow("by number, not file order")
            << "[Global Options]\nAlarmCount=2\n" + alarms({2, 1}) << 2 << QStringList{"07:051", "07:052"}
            << QStringList();
        QTest::newRow("missing sections give default alarms")
            << alarms({1}) + "[Global Options]\nAlarmCount=3\n" << 3
            << QStringList{"07:051", "10:20Reminder !", "10:20Reminder !"} << QStringList();
        // The highest section is Alarm3 and the bound is 100 above it, 103. The sections up to
        // there that are missing give default alarms, so a damaged count cannot make the pass run
        // two thousand million times.
        QTest::newRow("huge count") << "[Global Options]\nAlarmCount=2000000000\n" + alarms({1, 2, 3}) << 103
                                    << QStringList{"07:051", "07:052", "07:053", "10:20Reminder !"}
                                    << tooMany("2000000000", 103);
        // Exactly 3 + 100: still within the bound, so it is read in full and without a fault.
        QTest::newRow("count at the bound") << "[Global Options]\nAlarmCount=103\n" + alarms({3}) << 103
                                            << QStringList{"10:20Reminder !"} << QStringList();
        // Alarm50 has no key, and the other three names are not a plain number without a leading
        // zero, a sign or a letter. Alarm7 is therefore the highest that counts and the bound is
        // 107. The count 0x7FFFFFFF is reported as 2147483647.
        QTest::newRow("bound from the highest alarm section with a key")
            << "[Global Options]\nAlarmCount=0x7FFFFFFF\n" + alarms({1, 7})
                   + "[Alarm50]\n[Alarm060]\nTime=1:00\n[Alarm70x]\nTime=1:00\n[Alarm-80]\nTime=1:00\n"
            << 107 << QStringList{"07:051", "10:20Reminder !"} << tooMany("2147483647", 107);
        // Alarm20000 would put the bound at 20100, so a second, fixed limit applies.
        QTest::newRow("never more than 10000") << "[Global Options]\nAlarmCount=2000000000\n" + alarms({20000})
                                               << 10000 << QStringList{"10:20Reminder !"}
                                               << tooMany("2000000000", 10000);
    }

    void readingPass()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, count);
        QFETCH(QStringList, first);
        QFETCH(QStringList, errors);
        const QString path = freshPath();
        if (!file.isNull())
            writeBytes(path, file);
        AlarmFile alarmFile(path);
        QElapsedTimer timer;
        timer.start();
        const ReadResult result = readAll(alarmFile);
        // The time is measured around the reading alone. It would run out if the work grew with
        // the count written in the file and not with the bound.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(int(result.alarms.size()), count);
        QCOMPARE(result.texts(first.size()), first);
        QCOMPARE(m_errors, errors);
        // Default alarms made for missing sections are ordinary alarms, not unreadable ones, so
        // nothing is kept for writing back.
        QCOMPARE(alarmFile.keptCount(), 0);
        // Every alarm read starts as not shown yet.
        for (const auto &alarm : result.alarms)
            QVERIFY(!alarm->Shown);
    }

    // A fresh file in the configuration directory: the count first, then the alarms in list order
    // with their keys in order; it reads back the same.
    void writingPass()
    {
        const QString xdg = m_temp.filePath(QStringLiteral("xdg"));
        // Needed just while the AlarmFile below is constructed without a path, as that is when it
        // picks its directory. The variable is removed right after, so the later cases do not see
        // it, and the file name has to stay the same without it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(xdg));
        AlarmFile alarmFile;
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(alarmFile.FileName(), xdg + QStringLiteral("/tiktak/Alarms.ini"));

        const std::vector<TAlarm> list = {
            makeAlarm(QStringLiteral("Обед"), QStringLiteral("7:05:30"), true, 0),
            makeAlarm(QStringLiteral("Врач"), QStringLiteral("09:30"), false, 8, QDate(2024, 4, 1)),
            makeAlarm(QStringLiteral("  Lunch  "), QStringLiteral("12:00"), true, 3),
            makeAlarm(QString(), QStringLiteral("23:59"), true, 65535),
        };
        // Nothing in this test creates the tiktak directory, so the write succeeds only if
        // AlarmFile sees to it.
        alarmFile.write(pointers(list));
        QCOMPARE(readBytes(alarmFile.FileName()), QByteArray("[Global Options]\n"
                                                             "AlarmCount=4\n"
                                                             "[Alarm1]\n"
                                                             "Message=Обед\n"
                                                             "Time=07:05\n"
                                                             "PlaySound=1\n"
                                                             "Recurring=0\n"
                                                             "[Alarm2]\n"
                                                             "Message=Врач\n"
                                                             "Time=09:30\n"
                                                             "PlaySound=0\n"
                                                             "Recurring=8\n"
                                                             "Date=01.04.2024\n"
                                                             "[Alarm3]\n"
                                                             "Message=\"  Lunch  \"\n"
                                                             "Time=12:00\n"
                                                             "PlaySound=1\n"
                                                             "Recurring=3\n"
                                                             "[Alarm4]\n"
                                                             "Message=\n"
                                                             "Time=23:59\n"
                                                             "PlaySound=1\n"
                                                             "Recurring=65535\n"));

        // A second object given the path, so that what it returns comes from the file and not from
        // anything the first one remembers.
        AlarmFile again(alarmFile.FileName());
        const ReadResult result = readAll(again);
        QCOMPARE(result.texts(), (QStringList{"07:05Обед", "09:30Врач", "12:00  Lunch  ", "23:59"}));
        // The whole time can be compared for this alarm, as 09:30 has no seconds to lose and its
        // date is written. The first alarm, set with 30 seconds, would differ.
        QCOMPARE(result.alarms[1]->Time, list[1].Time);
        QCOMPARE(result.alarms[1]->PlaySound, false);
        QCOMPARE(int(result.alarms[2]->Recurring), 3);
        QCOMPARE(int(result.alarms[3]->Recurring), 65535);
        QVERIFY(m_errors.isEmpty());
    }

    // Deleted alarms leave no sections beyond the count (none reads them); a former one-date
    // alarm leaves its Date, read only with Recurring=8.
    void staleKeysStay()
    {
        const QString path = freshPath();
        writeBytes(path, SampleFile);
        AlarmFile alarmFile(path);
        const std::vector<TAlarm> list = {makeAlarm(QStringLiteral("Обед"), QStringLiteral("07:05"), true, 0)};
        alarmFile.write(pointers(list));
        // Derived from the sample: new count, new values in Alarm1, and its Date line left where
        // it was. The cut at [Alarm2] drops the sections that the shorter list no longer has.
        QByteArray expected(SampleFile);
        expected.replace("AlarmCount=3", "AlarmCount=1")
            .replace("Message=Врач\nTime=09:30\nPlaySound=0\nRecurring=8\n",
                     "Message=Обед\nTime=07:05\nPlaySound=1\nRecurring=0\n");
        expected.truncate(expected.indexOf("[Alarm2]"));
        QCOMPARE(readBytes(path), expected);

        const ReadResult result = readAll(alarmFile);
        QCOMPARE(result.texts(), QStringList{"07:05Обед"});
        QCOMPARE(int(result.alarms[0]->Recurring), 0);
        // The old Date is still in the section but belongs to no one-date rule now, so the alarm
        // must come back without a day.
        QCOMPARE(result.alarms[0]->Time.day, qint64(0));
    }

    // An alarm that cannot be read is shown, the others are read, and its keys are written back on
    // every pass, after the list's alarms, until the user mends it.
    void unreadableAlarmIsKept()
    {
        const QString path = freshPath();
        writeBytes(path, "[Global Options]\n"
                         "AlarmCount=3\n"
                         "[Alarm1]\n"
                         "Time=25:00\n"
                         "Note=hand-written\n"
                         "[Alarm2]\n"
                         "Message=Врач\n"
                         "Time=09:30\n"
                         "PlaySound=0\n"
                         "Recurring=8\n"
                         "Date=01.04.2024\n"
                         "[Alarm3]\n"
                         "Message=Обед\n"
                         "Time=13:00\n"
                         "PlaySound=1\n"
                         "Recurring=0\n");
        AlarmFile first(path);
        ReadResult read = readAll(first);
        QCOMPARE(m_errors, QStringList{"Alarm1: '25:00' is not a valid time"});
        QCOMPARE(read.texts(), (QStringList{"09:30Врач", "13:00Обед"}));
        // The unreadable alarm is not among the alarms handed over; the AlarmFile object itself
        // holds its keys. The same object therefore has to do the writing, or they would be lost.
        QCOMPARE(first.keptCount(), 1);

        QList<const TAlarm *> list = {read.alarms[0].get(), read.alarms[1].get()};
        // The count becomes 2 list alarms + 1 kept = 3. The readable ones move up to Alarm1 and
        // Alarm2, where existing keys are overwritten in place and others added behind. This is
        // why Alarm1 begins with Time and Note and why Alarm2 still has a Date.
        first.write(list);
        // In Alarm3 the unreadable keys alone, none of the alarm that was there before.
        const QByteArray written("[Global Options]\n"
                                 "AlarmCount=3\n"
                                 "[Alarm1]\n"
                                 "Time=09:30\n"
                                 "Note=hand-written\n"
                                 "Message=Врач\n"
                                 "PlaySound=0\n"
                                 "Recurring=8\n"
                                 "Date=01.04.2024\n"
                                 "[Alarm2]\n"
                                 "Message=Обед\n"
                                 "Time=13:00\n"
                                 "PlaySound=1\n"
                                 "Recurring=0\n"
                                 "Date=01.04.2024\n"
                                 "[Alarm3]\n"
                                 "Time=25:00\n"
                                 "Note=hand-written\n");
        QCOMPARE(readBytes(path), written);

        // The next start reads and shows it again, and the next exit keeps it again.
        m_errors.clear();
        AlarmFile second(path);
        // The assignment destroys the alarms of the first reading, which the list still points to.
        // The list has to be filled again before it is used, as happens below.
        read = readAll(second);
        // The fault now names Alarm3, the section the keys were moved to.
        QCOMPARE(m_errors, QStringList{"Alarm3: '25:00' is not a valid time"});
        QCOMPARE(read.texts(), (QStringList{"09:30Врач", "13:00Обед"}));
        list = {read.alarms[0].get(), read.alarms[1].get()};
        second.write(list);
        // The same bytes as after the first pass: repeated starts and exits do not add, move or
        // lose anything once the kept keys are at the end.
        QCOMPARE(readBytes(path), written);

        // The first alarm deleted from the list: the kept keys move down into its place.
        list = {read.alarms[1].get()};
        second.write(list);
        const IniFile ini(path);
        // One alarm left in the list plus the kept one.
        QCOMPARE(ini.ReadInteger("Global Options", "AlarmCount", 0), 2);
        // The section had a readable alarm's Message, PlaySound, Recurring and Date before. None
        // of those may stay, or the kept alarm would be mixed with another one.
        QCOMPARE(ini.ReadSection("Alarm2"), (QStringList{"Time", "Note"}));
        QCOMPARE(ini.ReadString("Alarm2", "Time", QString()), "25:00");

        // Mended by hand: read as an alarm, nothing kept any more.
        IniFile(path).WriteString("Alarm2", "Time", "14:00");
        m_errors.clear();
        AlarmFile third(path);
        read = readAll(third);
        QVERIFY(m_errors.isEmpty());
        // The mended section holds just Time and the hand-written Note, so the message is the
        // default one.
        QCOMPARE(read.texts(), (QStringList{"13:00Обед", "14:00Reminder !"}));
        QCOMPARE(third.keptCount(), 0);
    }

    // An unreadable alarm is written back as the file had it, in its place or moved: written as an
    // ordinary value, the line break inside its time would become a space, and "7 :30" reads as
    // 07:30, an alarm nobody set.
    void unreadableAlarmWrittenAsRead()
    {
        const QString path = freshPath();
        // The carriage return stands alone inside the time, so it does not end the line and is
        // part of the value. Such a value cannot be read as a time.
        const QByteArray file("[Global Options]\n"
                              "AlarmCount=2\n"
                              "[Alarm1]\n"
                              "Message=Врач\n"
                              "Time=09:30\n"
                              "PlaySound=0\n"
                              "Recurring=0\n"
                              "[Alarm2]\n"
                              "Message=Обед\n"
                              "Time=7\r:30\n"
                              "Recurring=0\n");
        writeBytes(path, file);
        AlarmFile first(path);
        ReadResult read = readAll(first);
        QCOMPARE(read.texts(), QStringList{"09:30Врач"});
        QCOMPARE(first.keptCount(), 1);
        first.write({read.alarms[0].get()});
        // The readable alarm is written with the values it had and the kept one stays in Alarm2,
        // so the whole file has to be unchanged, byte for byte.
        QCOMPARE(readBytes(path), file);

        AlarmFile second(path);
        read = readAll(second);
        QCOMPARE(read.texts(), QStringList{"09:30Врач"});
        QCOMPARE(second.keptCount(), 1);

        // The first alarm deleted: the kept keys move into its place, still as they were.
        second.write({});
        AlarmFile third(path);
        read = readAll(third);
        // The count is 1, for the kept alarm alone; it is still unreadable, so no alarm is handed
        // over.
        QVERIFY(read.alarms.empty());
        QCOMPARE(third.keptCount(), 1);
        QCOMPARE(IniFile(path).ReadString("Alarm1", "Time", QString()), "7\r:30");
    }

    // The whole pass is one rewrite of the file: one rename onto it, however many alarms.
    void writingPassRewritesOnce()
    {
        const QString path = freshPath();
        writeBytes(path, SampleFile);
        std::vector<TAlarm> list;
        // The rules run through 0 to 8 and the sound alternates, so the pass writes sections with
        // and without a Date key, and many of them.
        for (int i = 0; i < 50; ++i)
            list.push_back(makeAlarm(QString::number(i), QStringLiteral("07:05"), i % 2 == 0, i % 9, Now.date()));

        // Without blocking, so that the reading loop below ends once the events are used up, where
        // it would otherwise wait for more.
        const int watch = ::inotify_init1(IN_NONBLOCK);
        QVERIFY(watch >= 0);
        // The directory is watched, not the file: the name is what gets replaced, and the events
        // for a rename are reported with the name on the directory that holds it. The watch has to
        // be in place before the write.
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(QFileInfo(path).path()).constData(),
                                    IN_MOVED_FROM | IN_MOVED_TO) >= 0);
        AlarmFile(path).write(pointers(list));
        int renames = 0;
        // The events are read in place through a cast pointer, so the buffer needs the alignment
        // of inotify_event.
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t n;
        // One read can return several events; an error, as when there is nothing left, gives -1
        // and ends the loop.
        while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                // Each rename's "moved from" names its own temporary file, so that inotify
                // cannot fold the renames onto the file into one event.
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && QByteArray(event->name) == "Alarms.ini")
                    ++renames;
                // An event is followed by its name, and len is the space that name takes, padding
                // included. The next event starts right behind it.
                p += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        // 0 would mean that the file was written in place, where a reader could find it half done;
        // more than 1, that the pass was split up and states in between could be seen.
        QCOMPARE(renames, 1);
        QCOMPARE(IniFile(path).ReadInteger("Global Options", "AlarmCount", 0), 50);
    }

    // Killed at any moment of a writing pass, the program leaves the file before or after it.
    void killedWriterLeavesOldOrNew()
    {
        const QString path = freshPath();
        std::vector<TAlarm> few, many;
        // The two lists differ in length, message, time and sound, so a file made of parts of both
        // would match neither recorded state.
        for (int i = 0; i < 40; ++i) {
            many.push_back(makeAlarm(QStringLiteral("many %1").arg(i), QStringLiteral("08:00"), true, 0));
            if (i < 3)
                few.push_back(makeAlarm(QStringLiteral("few %1").arg(i), QStringLiteral("07:00"), false, 0));
        }
        // The child below goes back and forth between the two lists, so both states are recorded
        // here first, the short one written over the long one. Each list has to give the same
        // bytes whichever file it replaces.
        AlarmFile(path).write(pointers(many));
        const QByteArray afterMany = readBytes(path);
        AlarmFile(path).write(pointers(few));
        const QByteArray afterFew = readBytes(path);
        QVERIFY(afterMany != afterFew);

        // The waits go from 2 ms to 30.5 ms in steps of 1.5 ms, so that the kills fall on
        // different moments of a pass.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // Without an end, so that the child is still writing when the signal comes and
                // does not go on into the rest of the test.
                for (;;) {
                    AlarmFile(path).write(pointers(many));
                    AlarmFile(path).write(pointers(few));
                }
            }
            ::usleep(useconds_t(2000 + attempt * 1500));
            ::kill(child, SIGKILL);
            int status = 0;
            // Waited for before the file is read: after this the child is gone and cannot change
            // the file during the comparison.
            QCOMPARE(::waitpid(child, &status, 0), child);
            // The child has to have died from the signal. Had it ended by itself, for example over
            // a failed write, the attempt would have shown nothing about a kill.
            QVERIFY(WIFSIGNALED(status));
            const QByteArray bytes = readBytes(path);
            QVERIFY2(bytes == afterMany || bytes == afterFew, bytes.constData());
        }
    }

    // A pass the system refuses shows the alarm file's name and leaves the file as it was.
    void failedWritingPass()
    {
        const QString path = freshPath();
        writeBytes(path, SampleFile);
        // The second message has 2 << 20 = 2097152 characters, twice the limit of 1 << 20 set
        // below, so the pass cannot fit. The first alarm is small and could be written, which
        // would show in the file if the pass were not one whole.
        const std::vector<TAlarm> list = {
            makeAlarm(QStringLiteral("Обед"), QStringLiteral("07:05"), true, 0),
            makeAlarm(QString(2 << 20, u'x'), QStringLiteral("07:05"), true, 0),
        };
        QString failure;
        {
            // Held in a block of its own, so that the limit is gone again before the results are
            // compared and the file is read.
            FileSizeLimit limit(1 << 20);
            // If the system did not accept the limit, the write would succeed and the case would
            // fail for a misleading reason.
            QVERIFY(limit.active());
            failure = failureOf([&] { AlarmFile(path).write(pointers(list)); });
        }
        // Just the file's name, not its path.
        QCOMPARE(failure, "Unable to write to Alarms.ini");
        QCOMPARE(readBytes(path), QByteArray(SampleFile));
    }

    void replayedChanges_data()
    {
        // Alarms as "hh:mm" (seconds allowed) and a message; changes as "+alarm" (add),
        // "~line:before>after" (edit) and "-line:alarm" (delete).
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("after");
        // An added alarm goes to the end; the list is not sorted by time.
        QTest::newRow("add") << QStringList{"07:00A", "10:00C"} << QStringList{"+08:00B"}
                             << QStringList{"07:00A", "10:00C", "08:00B"};
        QTest::newRow("edit at its line") << QStringList{"07:00A", "08:00B", "10:00C"} << QStringList{"~1:08:00B>08:30X"}
                                          << QStringList{"07:00A", "08:30X", "10:00C"};
        // Both 08:00B lines match the alarm before the edit. The line number picks the third, so
        // the twin the user did not touch stays.
        QTest::newRow("edit of one of twins") << QStringList{"08:00B", "07:00A", "08:00B"} << QStringList{"~2:08:00B>09:00X"}
                                              << QStringList{"08:00B", "07:00A", "09:00X"};
        QTest::newRow("edit moved on disk") << QStringList{"10:00C", "08:00B"} << QStringList{"~0:08:00B>08:30X"}
                                            << QStringList{"10:00C", "08:30X"};
        // The user's edit wins over the other writer's removal: with nothing left to edit, the new
        // version is added at the end.
        QTest::newRow("edit removed on disk comes back") << QStringList{"07:00A"} << QStringList{"~1:08:00B>08:30X"}
                                                         << QStringList{"07:00A", "08:30X"};
        QTest::newRow("delete") << QStringList{"07:00A", "08:00B", "10:00C"} << QStringList{"-1:08:00B"}
                                << QStringList{"07:00A", "10:00C"};
        // Nothing matches, so nothing happens. The line number alone must not be enough to delete
        // whatever stands there.
        QTest::newRow("delete of one already gone") << QStringList{"07:00A"} << QStringList{"-1:08:00B"}
                                                    << QStringList{"07:00A"};
        // The file does not hold seconds, so 07:00:30 in the list and 07:00 have to count as the
        // same alarm.
        QTest::newRow("seconds do not count") << QStringList{"07:00:30A"} << QStringList{"-0:07:00A"} << QStringList{};
        QTest::newRow("in the order made") << QStringList{"07:00A", "10:00C"}
                                           << QStringList{"+08:00B", "~2:08:00B>08:15B", "-0:07:00A"}
                                           << QStringList{"10:00C", "08:15B"};
    }

    // The changes the file lacks, made again on the alarms as another writer left the file.
    void replayedChanges()
    {
        QFETCH(QStringList, file);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, after);
        const auto alarm = [](const QString &text) {
            // The time ends at the first character that is neither a digit nor a colon, so
            // "07:00:30A" splits into "07:00:30" and "A". Messages in these rows must not begin
            // with a digit or a colon.
            const qsizetype split = text.indexOf(QRegularExpression(QStringLiteral("[^0-9:]")));
            return makeAlarm(text.mid(split), text.left(split), false, 0);
        };
        AlarmChanges made;
        for (const QString &change : changes) {
            const QString rest = change.mid(1);
            // For "~1:08:00B>08:30X" the line is 1 and the remainder "08:00B>08:30X", split at ">"
            // into the alarm before and after. For an added alarm this yields the hour, which is
            // not used.
            const int line = rest.section(u':', 0, 0).toInt();
            const QString what = rest.section(u':', 1);
            if (change.startsWith(u'+'))
                made.added(alarm(rest));
            else if (change.startsWith(u'~'))
                made.edited(line, alarm(what.section(u'>', 0, 0)), alarm(what.section(u'>', 1)));
            else
                made.deleted(line, alarm(what));
        }
        std::vector<std::unique_ptr<TAlarm>> alarms;
        for (const QString &text : file)
            alarms.push_back(std::make_unique<TAlarm>(alarm(text)));
        // Works on the vector in place, so alarms may be added, changed or removed in it; the
        // texts are taken afterwards.
        made.replay(alarms);
        QStringList texts;
        for (const auto &a : alarms)
            texts << a->GetAlarmText();
        QCOMPARE(texts, after);
    }
};

// Gives the program a main function with a QCoreApplication, so the tests run without a display.
// The moc file has to be included below because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestAlarm)
#include "tst_alarm.moc"
