// The alarm schedule without a window: the checks of the alarms that are on, late reminders, the
// state file that carries what was reminded over a restart, the reminders put off, the alarm file
// after every change, and the records following the file when another writer changes it.
#include "platform/IniFile.h"
#include "platform/SecondTimer.h"
#include "platform/TimeSource.h"
#include "schedule/AlarmFile.h"
#include "schedule/AlarmSchedule.h"
#include "schedule/Reminder.h"
#include "schedule/ReminderState.h"
#include "schedule/TAlarm.h"
#include "TestKit.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

TAlarm made(const QString &message, QTime time, quint16 recurring = TAlarm::EveryDay)
{
    TAlarm alarm;
    alarm.Message = message;
    alarm.Time = TDateTime::fromTime(time);
    alarm.PlaySound = true;
    alarm.Recurring = recurring;
    return alarm;
}

} // namespace

class TestAlarmSchedule : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_errors;
    QStringList m_reminders;
    QList<Reminder::Source> m_sources;
    QList<bool> m_sounds;

    QString alarmsPath() const { return m_config.path() + QStringLiteral("/tiktak/Alarms.ini"); }
    QString statePath() const { return m_config.path() + QStringLiteral("/state/tiktak/reminders"); }

    // The moment the state file names, or an invalid one.
    QDateTime stateMoment() const { return ReminderState(statePath()).read().value_or(QDateTime()); }

    // The schedule as the program makes it, on the files of XDG_CONFIG_HOME and XDG_STATE_HOME:
    // read, with its faults and reminders noted; its timer started only when asked.
    std::unique_ptr<AlarmSchedule> open(bool start = false)
    {
        auto schedule = std::make_unique<AlarmSchedule>();
        connect(schedule.get(), &AlarmSchedule::fault, this, [this](const QString &fault) { m_errors << fault; });
        connect(schedule.get(), &AlarmSchedule::reminderDue, this, [this](const Reminder &r) {
            m_reminders << r.text;
            m_sources << r.source;
            m_sounds << r.sound;
        });
        m_errors << schedule->load();
        if (start)
            schedule->start();
        return schedule;
    }

    // A clock killed with kill -9 leaves the state file as it was last written: the schedule
    // goes, and the file is put back as it was before.
    void kill(std::unique_ptr<AlarmSchedule> &schedule)
    {
        const QByteArray state = readBytes(statePath());
        schedule.reset();
        writeBytes(statePath(), state);
    }

    void writeAlarms(const QByteArray &text) { writeBytes(alarmsPath(), text); }

    // As another program writes the file: in place, or a new file renamed over it.
    void writeAlarmsBy(bool rename, const QByteArray &text)
    {
        const QString path = rename ? alarmsPath() + QStringLiteral(".new") : alarmsPath();
        writeBytes(path, text);
        if (rename)
            QVERIFY(::rename(QFile::encodeName(path).constData(), QFile::encodeName(alarmsPath()).constData()) == 0);
    }

    // The alarms the file gives back, as the list shows them.
    QStringList fileTexts() const
    {
        QStringList out;
        AlarmFile(alarmsPath()).read([&](TAlarm *alarm) {
            out << alarm->GetAlarmText();
            delete alarm;
        });
        return out;
    }

    static QStringList lines(const AlarmSchedule &schedule)
    {
        QStringList out;
        for (int i = 0; i < schedule.count(); ++i)
            out << (schedule.isOn(i) ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + schedule.alarm(i).GetAlarmText();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }

    void init()
    {
        m_errors.clear();
        m_reminders.clear();
        m_sources.clear();
        m_sounds.clear();
        QFile::remove(alarmsPath());
        freshState(m_config.path() + QStringLiteral("/state"));
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 5, 10))); // a Monday
    }

    void cleanup()
    {
        TimeSource::set({});
        TimeSource::setElapsed({});
    }

    // Read in file order, every alarm on; one that is off is skipped and the checks go on past
    // it. Turned on again in its minute, it reminds; turned off after its reminder it keeps that
    // it was shown: on again later in the same minute it stays quiet, and the next due minute it
    // reminds again.
    void checksSkipOnlyAlarmsOff()
    {
        writeAlarms("[Global Options]\nAlarmCount=4\n"
                    "[Alarm1]\nMessage=Первый\nTime=07:05\n"
                    "[Alarm2]\nMessage=Второй\nTime=07:05\n"
                    "[Alarm3]\nMessage=Третий\nTime=07:05\n"
                    "[Alarm4]\nMessage=Позже\nTime=07:06\n");
        auto schedule = open();
        QCOMPARE(lines(*schedule), (QStringList{"[x] 07:05Первый", "[x] 07:05Второй", "[x] 07:05Третий", "[x] 07:06Позже"}));
        QVERIFY(!schedule->checkTimer()->isActive());
        schedule->start();
        QVERIFY(schedule->checkTimer()->isActive());
        QCOMPARE(schedule->checkTimer()->interval(), 2000);

        schedule->setOn(1, false);
        schedule->check();
        schedule->check();
        QCOMPARE(m_reminders, (QStringList{"07:05Первый", "07:05Третий"}));

        m_reminders.clear();
        schedule->setOn(1, true);
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:05Второй"});
        schedule->setOn(1, false);
        schedule->check();
        schedule->setOn(1, true);
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:05Второй"});
        m_reminders.clear();
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 6, 0)));
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:06Позже"});
        setNow(QDateTime(QDate(2026, 12, 15), QTime(7, 5, 0)));
        schedule->check();
        QCOMPARE(m_reminders, (QStringList{"07:06Позже", "07:05Первый", "07:05Второй", "07:05Третий"}));
    }

    // The checks run on the monotonic clock and the alarms on the local time: a clock set forward
    // or back, a resume from suspend (the process stood still meanwhile) and a change of time zone
    // all move the local time at once, and a reminder that this makes due comes within the 2 s of
    // a check (and a little slack for a busy machine).
    void changedClockNoticed_data()
    {
        QTest::addColumn<QDateTime>("before");
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<int>("asleepMs");
        const auto at = [](int day, int h, int m, int s, int zoneHours = 0) {
            return QDateTime(QDate(2026, 12, day), QTime(h, m, s), Qt::OffsetFromUTC, zoneHours * 3600);
        };
        QTest::newRow("set forward") << at(14, 6, 40, 0) << at(14, 7, 5, 20) << 0;
        QTest::newRow("set back") << at(14, 7, 30, 0) << at(14, 7, 5, 20) << 0;
        QTest::newRow("resume from suspend") << at(13, 23, 0, 0) << at(14, 7, 5, 20) << 2500;
        // The same instant, the zone an hour further east: 06:05 becomes 07:05.
        QTest::newRow("time zone") << at(14, 6, 5, 20, 2) << at(14, 6, 5, 20, 2).toOffsetFromUtc(3 * 3600) << 0;
    }

    void changedClockNoticed()
    {
        QFETCH(QDateTime, before);
        QFETCH(QDateTime, after);
        QFETCH(int, asleepMs);
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=07:05\nPlaySound=0\n");
        QElapsedTimer running;
        running.start();
        QDateTime base = before; // the wall clock at running's start, in its zone
        TimeSource::set([&] { return base.addMSecs(running.elapsed()); });
        auto schedule = open(true);
        QTest::qWait(2500); // a check or more on the old time
        QCOMPARE(m_reminders, QStringList{});
        if (asleepMs)
            QThread::msleep(asleepMs);
        base = after.addMSecs(-running.elapsed());
        QElapsedTimer since;
        since.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_reminders, QStringList{"07:05Чай"}, 4000);
        QVERIFY2(since.elapsed() < 2300, qPrintable(QStringLiteral("noticed after %1 ms").arg(since.elapsed())));
        schedule.reset();
        TimeSource::set({});
    }

    // Added, edited and removed: the file is written at once, in list order; a new alarm comes
    // on; an edit keeps the record's place and whether it is on.
    void changesWrittenAtOnce()
    {
        auto schedule = open();
        QCOMPARE(schedule->add(made(QStringLiteral("Обед"), QTime(13, 30))), 0);
        QCOMPARE(schedule->add(made(QStringLiteral("Спортзал"), QTime(18, 0), 3)), 1);
        QCOMPARE(lines(*schedule), (QStringList{"[x] 13:30Обед", "[x] 18:00Спортзал"}));
        QCOMPARE(fileTexts(), (QStringList{"13:30Обед", "18:00Спортзал"}));
        schedule->setOn(0, false);
        schedule->edit(0, made(QStringLiteral("Поздний обед"), QTime(14, 15)));
        QCOMPARE(lines(*schedule), (QStringList{"[ ] 14:15Поздний обед", "[x] 18:00Спортзал"}));
        QCOMPARE(fileTexts(), (QStringList{"14:15Поздний обед", "18:00Спортзал"}));
        schedule->remove(0);
        QCOMPARE(lines(*schedule), QStringList{"[x] 18:00Спортзал"});
        QCOMPARE(fileTexts(), QStringList{"18:00Спортзал"});
        QVERIFY(readBytes(alarmsPath()).contains("Recurring=3"));
        schedule->remove(0);
        QCOMPARE(schedule->count(), 0);
        QVERIFY(readBytes(alarmsPath()).contains("AlarmCount=0"));
        QCOMPARE(m_errors, QStringList{});
    }

    // An alarm added for the current minute reminds at the next check; one edited after its
    // reminder in that minute does not remind again.
    void addedDueNowReminds()
    {
        auto schedule = open();
        schedule->add(made(QStringLiteral("Сейчас"), QTime(7, 5)));
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:05Сейчас"});
        schedule->edit(0, made(QStringLiteral("Снова"), QTime(7, 5)));
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:05Сейчас"});
    }

    // Reminders that fell due while the clock was not running come at the first check after the
    // start, one an alarm for its latest due time, then never again; the state file then names
    // that check.
    void missedWhileNotRunning()
    {
        writeAlarms("[Global Options]\nAlarmCount=4\n"
                    "[Alarm1]\nMessage=Чай\nTime=07:05\n"
                    "[Alarm2]\nMessage=Среда\nTime=07:10\nRecurring=4\n"
                    "[Alarm3]\nMessage=Потом\nTime=09:00\n"
                    "[Alarm4]\nMessage=Давно\nTime=10:00\nRecurring=8\nDate=01.12.2026\n");
        const QDateTime now(QDate(2026, 12, 14), QTime(8, 0, 0)); // a Monday
        writeBytes(statePath(), ReminderState::format(now.addDays(-7).addSecs(-7200)));
        setNow(now);
        auto schedule = open();
        schedule->check();
        QCOMPARE(m_reminders, (QStringList{"07:05Чай\nПропущенное напоминание: сегодня в 07:05",
                                           "07:10Среда\nПропущенное напоминание: 09.12.2026 в 07:10",
                                           "09:00Потом\nПропущенное напоминание: вчера в 09:00"}));
        QCOMPARE(stateMoment(), now);
        setNow(now.addSecs(2));
        schedule->check();
        QCOMPARE(m_reminders.size(), 3);
        kill(schedule);
        setNow(now.addSecs(60));
        schedule = open();
        schedule->check();
        QCOMPARE(m_reminders.size(), 3);
        QCOMPARE(m_errors, QStringList{});
    }

    // A state file that is not the clock's, or holds what the clock cannot read, is told once
    // and set aside under another name, as it was; what could be read of it is taken, and the
    // first check writes a good file in its place. None at all, or an empty one, is no fault;
    // nor is a byte order mark that an editor put before the clock's own lines.
    void badStateFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<fifo>" and "<unreadable>" make such a file
        QTest::addColumn<QString>("why");        // the fault told, empty for none
        QTest::addColumn<int>("late");           // the reminders shown late
        const QDateTime weekAgo(QDate(2026, 12, 7), QTime(6, 0), Qt::UTC);
        const QString garbled = QStringLiteral("holds lines that do not read");
        QTest::newRow("none") << QByteArray() << "" << 0;
        QTest::newRow("empty") << QByteArray("") << "" << 0;
        QTest::newRow("a byte order mark") << "\xEF\xBB\xBF" + ReminderState::format(weekAgo).mid(ReminderState::format({}).size()) << "" << 1;
        QTest::newRow("garbled") << QByteArray("HandledUpTo=yesterday\n") << garbled << 0;
        QTest::newRow("no key") << QByteArray("2026-12-07T06:00:00.000Z\n") << garbled << 0;
        QTest::newRow("binary") << QByteArray("\x00\xff\xfeHandledUpTo=\x01", 16) << garbled << 0;
        QTest::newRow("no zone: which moment is unknown") << QByteArray("HandledUpTo=2026-12-07T06:00:00.000\n") << garbled << 0;
        QTest::newRow("a good moment, a line of garbage") << ReminderState::format(weekAgo) + "garbage\n" << garbled << 1;
        QTest::newRow("oversized") << ReminderState::format(weekAgo) + QByteArray(ReminderState::MaxSize, '#')
                                   << "is larger than 1 MB" << 0;
        QTest::newRow("a pipe") << QByteArray("<fifo>") << "is not a plain file" << 0;
        if (::geteuid() != 0) // root reads it all the same
            QTest::newRow("unreadable") << QByteArray("<unreadable>") << "cannot be read (Permission denied)" << 0;
    }

    void badStateFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        QFETCH(int, late);
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=07:05\n");
        const QDateTime now(QDate(2026, 12, 14), QTime(8, 0, 0));
        QDir stateDir(QFileInfo(statePath()).path());
        QDir().mkpath(stateDir.path());
        for (const QString &name : stateDir.entryList(QDir::Files | QDir::System))
            QVERIFY(stateDir.remove(name));
        if (content == "<fifo>") {
            QCOMPARE(::mkfifo(QFile::encodeName(statePath()).constData(), 0600), 0);
        } else if (content == "<unreadable>") {
            writeBytes(statePath(), ReminderState::format(now.addDays(-7)));
            QVERIFY(QFile::setPermissions(statePath(), QFileDevice::WriteOwner));
        } else if (!content.isNull()) {
            writeBytes(statePath(), content);
        }
        setNow(now);
        auto schedule = open();
        schedule->check();
        QCOMPARE(m_reminders.size(), late);
        QCOMPARE(stateMoment(), now);
        const QString aside = statePath() + QStringLiteral(".unreadable-20261214-080000");
        if (why.isEmpty()) {
            QCOMPARE(m_errors, QStringList{});
            QCOMPARE(stateDir.entryList(QDir::Files | QDir::System), QStringList{"reminders"});
            return;
        }
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains(why), qPrintable(m_errors.first()));
        QVERIFY2(m_errors.first().contains(aside), qPrintable(m_errors.first()));
        if (content == "<fifo>")
            QVERIFY(QFileInfo(aside).isFile() == false && QFileInfo(aside).exists());
        else if (content != "<unreadable>")
            QCOMPARE(readBytes(aside), content);
        // Told once: the next start finds the good file.
        schedule.reset();
        m_errors.clear();
        schedule = open();
        QCOMPARE(m_errors, QStringList{});
    }

    // What the clock writes in the state file it reads back: reminders put off from alarms
    // with the longest messages the alarm file keeps come again after a restart, as many as the
    // file's limit holds; those beyond it are told of, once, and the moment is kept whatever.
    void stateFileWithinItsLimit_data()
    {
        QTest::addColumn<int>("alarms");
        QTest::addColumn<bool>("allFit");
        QTest::newRow("50 put off") << 50 << true;
        QTest::newRow("200 put off") << 200 << false;
    }

    void stateFileWithinItsLimit()
    {
        QFETCH(int, alarms);
        QFETCH(bool, allFit);
        QByteArray file = "[Global Options]\nAlarmCount=" + QByteArray::number(alarms) + '\n';
        for (int k = 1; k <= alarms; ++k) {
            const QString message = QString(2040, u'я') + QString::number(k);
            file += "[Alarm" + QByteArray::number(k) + "]\nMessage=" + message.toUtf8() + "\nTime=07:05\n";
        }
        writeAlarms(file);
        const QDate day(2026, 12, 14);
        setNow(QDateTime(day, QTime(7, 5, 10)));
        auto schedule = open();
        schedule->check();
        QCOMPARE(m_reminders.size(), alarms);
        for (const Reminder::Source &source : std::as_const(m_sources))
            schedule->snooze(source, 10);
        QVERIFY(QFileInfo(statePath()).size() <= ReminderState::MaxSize);
        const QStringList toldBefore = m_errors;
        kill(schedule);
        m_reminders.clear();
        setNow(QDateTime(day, QTime(7, 30, 0)));
        schedule = open();
        schedule->check();
        QCOMPARE(stateMoment(), QDateTime(day, QTime(7, 30, 0)));
        if (allFit) {
            QCOMPARE(m_reminders.size(), alarms);
            QCOMPARE(m_errors, QStringList{});
        } else {
            QVERIFY(m_reminders.size() >= 100 && m_reminders.size() < alarms);
            QCOMPARE(toldBefore.size(), 1);
            QVERIFY2(toldBefore.first().contains(QStringLiteral("do not fit")), qPrintable(toldBefore.first()));
        }
    }

    // An alarm file that is not a plain file of a sensible size is told once, at the start and
    // never again when it is followed; the clock runs without its alarms, and a change made in
    // the list is not written over it.
    void alarmFileNotRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("a pipe") << "fifo" << "Alarms.ini is not a plain file: it is not read, and not written over";
        QTest::newRow("a link to a device of zeros") << "zero" << "Alarms.ini is not a plain file: it is not read, and not written over";
        QTest::newRow("too large") << "big" << "Alarms.ini is larger than 4 MB: it is not read, and not written over";
    }

    void alarmFileNotRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        QDir().mkpath(QFileInfo(alarmsPath()).path());
        QFile::remove(alarmsPath());
        const QByteArray big = "[Global Options]\nAlarmCount=1\n[Alarm1]\nTime=07:05\n" + QByteArray(5 << 20, ';');
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(alarmsPath()).constData(), 0600), 0);
        else if (kind == u"zero")
            QVERIFY(linkToZeros(alarmsPath()));
        else
            writeAlarms(big);
        QElapsedTimer since;
        since.start();
        auto schedule = open(true);
        QCOMPARE(schedule->count(), 0);
        QCOMPARE(m_errors, QStringList{told});
        // Touched by another writer: followed, without a word more.
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(alarmsPath()).constData(), nullptr, AT_SYMLINK_NOFOLLOW) == 0);
        QTest::qWait(500);
        schedule->followFile();
        QCOMPARE(m_errors, QStringList{told});
        schedule->add(made(QStringLiteral("Чай"), QTime(7, 5)));
        QCOMPARE(schedule->count(), 1);
        QCOMPARE(m_errors, (QStringList{told, "Unable to write to Alarms.ini"}));
        QVERIFY(since.elapsed() < 3000);
        schedule.reset();
        if (kind == u"big")
            QCOMPARE(readBytes(alarmsPath()), big);
        else
            QVERIFY(!QFileInfo(alarmsPath()).isFile());
        QFile::remove(alarmsPath());
        QFile::remove(alarmsPath() + QStringLiteral(".zero-device"));
    }

    // A state folder that cannot be written: the reminders come as ever, and the fault is
    // reported once, not at each write.
    void unwritableStateFolder()
    {
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Чай\nTime=07:05\n[Alarm2]\nMessage=Обед\nTime=07:06\n");
        const QString blocker = m_config.path() + QStringLiteral("/blocked");
        writeBytes(blocker, "a file where the state folder should be");
        qputenv("XDG_STATE_HOME", QFile::encodeName(blocker));
        auto schedule = open();
        schedule->check();
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 6, 0)));
        schedule->check();
        schedule->add(made(QStringLiteral("Ужин"), QTime(9, 0)));
        QCOMPARE(m_reminders, (QStringList{"07:05Чай", "07:06Обед"}));
        QCOMPARE(m_errors, QStringList{QStringLiteral("Unable to write to %1/tiktak/reminders: reminders due while the "
                                                      "clock is not running cannot be shown when it starts again")
                                           .arg(blocker)});
    }

    // A reminder given, or passed over on an alarm turned off for this run, then the clock killed
    // with kill -9: started again in the same minute or later, nothing comes back, and the alarm
    // turned off is on again.
    void neverTwiceAfterKill_data()
    {
        QTest::addColumn<bool>("silenced"); // turned off before its minute
        QTest::addColumn<QDateTime>("killed");
        QTest::addColumn<QDateTime>("started");
        const QDate day(2026, 12, 14);
        QTest::newRow("shown, started again in its minute")
            << false << QDateTime(day, QTime(7, 5, 20)) << QDateTime(day, QTime(7, 5, 40));
        QTest::newRow("shown, started again later") << false << QDateTime(day, QTime(7, 5, 20)) << QDateTime(day, QTime(7, 40));
        QTest::newRow("silenced, started again the next day")
            << true << QDateTime(day, QTime(8, 0)) << QDateTime(day.addDays(1), QTime(6, 0));
    }

    void neverTwiceAfterKill()
    {
        QFETCH(bool, silenced);
        QFETCH(QDateTime, killed);
        QFETCH(QDateTime, started);
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=07:05\n");
        const QDate day(2026, 12, 14);
        setNow(QDateTime(day, QTime(7, 0)));
        auto schedule = open();
        schedule->check();
        schedule->setOn(0, !silenced);
        setNow(QDateTime(day, QTime(7, 5, 10)));
        schedule->check();
        const QStringList shown = silenced ? QStringList{} : QStringList{"07:05Чай"};
        QCOMPARE(m_reminders, shown);
        setNow(killed);
        schedule->check();
        kill(schedule);
        setNow(started);
        schedule = open();
        QVERIFY(schedule->isOn(0));
        schedule->check();
        QCOMPARE(m_reminders, shown);
    }

    // The clock started before its time was set (a machine without a working hardware clock
    // starts in 2000): the state file's moment, still to come, is kept, also over a kill -9; once
    // the time is set, only what fell due after that moment comes late.
    void stateMomentStillToCome()
    {
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Чай\nTime=07:05\n[Alarm2]\nMessage=Вечер\nTime=20:00\n");
        const QDateTime handled(QDate(2026, 12, 13), QTime(22, 0));
        writeBytes(statePath(), ReminderState::format(handled));
        const QDateTime boot(QDate(2000, 1, 1), QTime(0, 0, 10));
        setNow(boot);
        auto schedule = open();
        schedule->check();
        QCOMPARE(stateMoment(), handled);
        kill(schedule);
        setNow(boot.addSecs(30));
        schedule = open();
        schedule->check();
        setNow(boot.addSecs(32));
        schedule->check();
        QCOMPARE(m_reminders, QStringList{});
        QCOMPARE(stateMoment(), handled);
        const QDateTime setRight(QDate(2026, 12, 14), QTime(8, 0));
        setNow(setRight);
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:05Чай\nПропущенное напоминание: сегодня в 07:05"});
        QCOMPARE(stateMoment(), setRight);
        QCOMPARE(m_errors, QStringList{});
    }

    // Monday to Friday and Saturday with Sunday from the file: checked on their days, late over
    // a sleep, and back into the file with their rules after an edit.
    void workdaysAndWeekends()
    {
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Будни\nTime=07:05\nRecurring=9\n"
                    "[Alarm2]\nMessage=Выходные\nTime=07:05\nRecurring=10\n");
        auto schedule = open();
        schedule->check(); // Monday 07:05:10
        QCOMPARE(m_reminders, QStringList{"07:05Будни"});

        TAlarm rest = schedule->alarm(1);
        rest.Message = QStringLiteral("Отдых");
        schedule->edit(1, rest);
        QList<int> rules;
        AlarmFile(alarmsPath()).read([&](TAlarm *alarm) {
            rules << alarm->Recurring;
            delete alarm;
        });
        QCOMPARE(rules, (QList<int>{9, 10}));
        QCOMPARE(fileTexts(), (QStringList{"07:05Будни", "07:05Отдых"}));

        // Asleep from Monday to Saturday's minute: Friday's late, Saturday's in time.
        m_reminders.clear();
        setNow(QDateTime(QDate(2026, 12, 19), QTime(7, 5, 20)));
        schedule->check();
        QCOMPARE(m_reminders, (QStringList{"07:05Будни\nПропущенное напоминание: вчера в 07:05", "07:05Отдых"}));
        QCOMPARE(m_errors, QStringList{});
    }

    // The state file keeps each reminder put off on a line of its own: written and read back as
    // it was, any text; a line that does not read is left out alone, and the others are kept.
    void snoozedInTheStateFile()
    {
        const QDateTime handled(QDate(2026, 12, 14), QTime(7, 5, 10), Qt::UTC);
        const QList<ReminderState::Snoozed> snoozed{
            {handled.addSecs(300), handled, true, QStringLiteral("0 425  1 Чай"), QStringLiteral("07:05Чай")},
            {handled.addSecs(3600), handled.addSecs(-60), false, QString(),
             QStringLiteral(" 23:59 a%b\r\n=Snoozed=x \u00ff\U0001F600 ")}};
        const QByteArray written = ReminderState::format(handled, snoozed);
        ReminderState::Content read = ReminderState::parseContent(written);
        QCOMPARE(read.handledUpTo, std::optional<QDateTime>(handled));
        QCOMPARE(read.snoozed, snoozed);
        QCOMPARE(ReminderState::parse(written), std::optional<QDateTime>(handled));
        QCOMPARE(written.count('\n'), 4);

        const QByteArray good = written.split('\n')[2];
        const QList<QByteArray> garbled{
            "Snoozed=2026-12-14T07:10:10.000Z 2026-12-14T07:05:10.000Z 2 k t",   // no such sound switch
            "Snoozed=2026-12-14T07:10:10.000 2026-12-14T07:05:10.000Z 1 k t",    // no zone
            "Snoozed=2026-12-14T07:10:10.000Z yesterday 1 k t",
            "Snoozed=2026-12-14T07:10:10.000Z 2026-12-14T07:05:10.000Z 1 k",     // no text
            "Snoozed=2026-12-14T07:10:10.000Z 2026-12-14T07:05:10.000Z 1 k t u", // one field too many
            "Snoozed=2026-12-14T07:10:10.000Z 2026-12-14T07:05:10.000Z 1 k %FF", // not UTF-8
        };
        for (const QByteArray &bad : garbled) {
            read = ReminderState::parseContent("HandledUpTo=2026-12-14T07:05:10.000Z\n" + bad + '\n' + good + '\n');
            QVERIFY2(read.snoozed == QList<ReminderState::Snoozed>{snoozed.first()}, bad.constData());
            QVERIFY(read.handledUpTo);
        }
        // Without a moment, the reminders put off are read all the same.
        QCOMPARE(ReminderState::parseContent("HandledUpTo=garbled\n" + good).snoozed, QList<ReminderState::Snoozed>{snoozed.first()});
    }

    // A reminder put off comes again once when its time comes, with its sound and a line saying
    // when it was put off, and can be put off again; the state file keeps it from the moment it
    // is put off to the moment it comes. Put off, then the clock killed and started again after
    // its time: it comes once, late. Removing its alarm drops it; editing it does not, also over
    // a restart: it comes with the alarm's new text.
    void snoozed_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("comes again") << "";
        QTest::newRow("killed, started after its time") << "kill";
        QTest::newRow("its alarm deleted") << "delete";
        QTest::newRow("its alarm edited") << "edit";
        QTest::newRow("its alarm edited, restarted, deleted") << "edit restart delete";
    }

    void snoozed()
    {
        QFETCH(QString, then);
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Чай\nTime=07:05\n[Alarm2]\nMessage=Другой\nTime=09:00\n");
        const QDate day(2026, 12, 14);
        const auto at = [&](int h, int m, int s) { setNow(QDateTime(day, QTime(h, m, s))); };
        at(7, 5, 10);
        auto schedule = open();
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:05Чай"});
        at(7, 5, 20);
        schedule->snooze(m_sources.last(), 5);
        QCOMPARE(ReminderState(statePath()).readContent().snoozed.size(), 1);
        QCOMPARE(ReminderState(statePath()).readContent().snoozed.first().due, QDateTime(day, QTime(7, 10, 20)));

        QStringList expected{"07:05Чай"};
        if (then == u"kill") {
            kill(schedule);
            at(7, 30, 0);
            schedule = open();
            schedule->check();
            expected << "07:05Чай\nОтложено в 07:05\nПропущенное напоминание: сегодня в 07:10";
            QCOMPARE(m_reminders, expected);
            QVERIFY(ReminderState(statePath()).readContent().snoozed.isEmpty());
            kill(schedule);
            at(7, 31, 0);
            schedule = open();
            schedule->check();
            QCOMPARE(m_reminders, expected);
            return;
        }
        const bool comes = !then.endsWith(u"delete");
        if (then.startsWith(u"edit")) {
            TAlarm edited = schedule->alarm(0);
            edited.Message = QStringLiteral("Чай с лимоном");
            schedule->edit(0, edited);
            QCOMPARE(fileTexts(), (QStringList{"07:05Чай с лимоном", "09:00Другой"}));
        }
        if (then.contains(u"restart")) {
            schedule.reset();
            schedule = open();
        }
        if (then.endsWith(u"delete")) {
            schedule->remove(0);
            QVERIFY(ReminderState(statePath()).readContent().snoozed.isEmpty());
        }
        for (int s : {8, 10}) {
            at(7, 10, s);
            schedule->check();
        }
        QCOMPARE(m_reminders, expected);
        at(7, 10, 22);
        schedule->check();
        if (!comes) {
            QCOMPARE(m_reminders, expected);
            return;
        }
        // With its sound, and its alarm's text as the alarm now has it.
        const QString text = then.startsWith(u"edit") ? QStringLiteral("07:05Чай с лимоном") : QStringLiteral("07:05Чай");
        expected << text + QStringLiteral("\nОтложено в 07:05");
        QCOMPARE(m_reminders, expected);
        QCOMPARE(m_sounds.last(), true);
        QCOMPARE(m_sources.last().text, text);
        QVERIFY(ReminderState(statePath()).readContent().snoozed.isEmpty());
        at(7, 10, 24);
        schedule->check();
        QCOMPARE(m_reminders.size(), expected.size());
        // Again.
        schedule->snooze(m_sources.last(), 10);
        at(7, 20, 24);
        schedule->check();
        expected << text + QStringLiteral("\nОтложено в 07:10");
        QCOMPARE(m_reminders, expected);
        QCOMPARE(m_errors, QStringList{});
    }

    // What was put off follows the alarm it came from: an alarm gone from the file (another writer
    // or a hand edit, with the clock running or off) takes it along as a removal does; an alarm
    // turned off silences it; of two identical alarms each keeps its own, over a restart too.
    void snoozedFollowsItsAlarm_data()
    {
        QTest::addColumn<int>("from");      // the record it was put off from
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("comesFrom"); // the record it comes again from; -1: never
        QTest::newRow("comes again") << 0 << "" << 0;
        QTest::newRow("its alarm removed from the file, clock running") << 0 << "edit file" << -1;
        QTest::newRow("its alarm removed from the file, clock off") << 0 << "kill edit file restart" << -1;
        QTest::newRow("another alarm removed from the file, clock off") << 2 << "kill edit file restart" << 1;
        QTest::newRow("its alarm turned off") << 0 << "off 0" << -1;
        QTest::newRow("another alarm turned off") << 0 << "off 2" << 0;
        QTest::newRow("two alike: from the second, restarted") << 1 << "kill restart" << 1;
        QTest::newRow("two alike: from the second, restarted, the second deleted") << 1 << "kill restart delete 1" << -1;
        QTest::newRow("two alike: from the second, restarted, the first deleted") << 1 << "kill restart delete 0" << 0;
    }

    void snoozedFollowsItsAlarm()
    {
        QFETCH(int, from);
        QFETCH(QString, then);
        QFETCH(int, comesFrom);
        writeAlarms("[Global Options]\nAlarmCount=3\n"
                    "[Alarm1]\nMessage=Чай\nTime=07:05\nPlaySound=0\n"
                    "[Alarm2]\nMessage=Чай\nTime=07:05\nPlaySound=0\n"
                    "[Alarm3]\nMessage=Обед\nTime=07:05\nPlaySound=0\n");
        const QDate day(2026, 12, 14);
        setNow(QDateTime(day, QTime(7, 5, 10)));
        auto schedule = open();
        schedule->check();
        QCOMPARE(m_reminders, (QStringList{"07:05Чай", "07:05Чай", "07:05Обед"}));
        QCOMPARE(m_sources[from].alarm, schedule->alarm(from).Id);
        setNow(QDateTime(day, QTime(7, 5, 20)));
        schedule->snooze(m_sources[from], 5);
        const QString text = m_sources[from].text;
        m_reminders.clear();
        m_sources.clear();

        const QStringList steps = then.split(u' ', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString &step = steps[i];
            if (step == u"kill") {
                kill(schedule);
            } else if (step == u"restart") {
                setNow(QDateTime(day, QTime(7, 6, 0)));
                schedule = open();
                schedule->check();
            } else if (step == u"edit" && steps.value(++i) == u"file") {
                // Another writer leaves only the third alarm: the two alike go.
                writeAlarmsBy(true, "[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Обед\nTime=07:05\nPlaySound=0\n");
                if (schedule) {
                    QTRY_COMPARE_WITH_TIMEOUT(schedule->count(), 1, 3000);
                }
                comesFrom = comesFrom < 0 ? -1 : 0;
            } else if (step == u"off") {
                schedule->setOn(steps.value(++i).toInt(), false);
            } else if (step == u"delete") {
                const int index = steps.value(++i).toInt();
                schedule->remove(index);
                if (comesFrom > index)
                    --comesFrom;
            }
        }
        setNow(QDateTime(day, QTime(7, 10, 22)));
        schedule->check();
        if (comesFrom < 0) {
            QCOMPARE(m_reminders, QStringList{});
            QVERIFY(ReminderState(statePath()).readContent().snoozed.isEmpty());
        } else {
            QCOMPARE(m_reminders, QStringList{text + QStringLiteral("\nОтложено в 07:05")});
            QCOMPARE(m_sources.last().alarm, schedule->alarm(comesFrom).Id);
        }
        // Nothing of it comes after a restart either.
        kill(schedule);
        setNow(QDateTime(day, QTime(7, 30, 0)));
        schedule = open();
        schedule->check();
        QCOMPARE(m_reminders.size(), comesFrom < 0 ? 0 : 1);
        QCOMPARE(m_errors, QStringList{});
    }

    // The key a reminder put off is kept under in the state file is its alarm's FileKey, with
    // "\n2", "\n3"... for the second, third... alarm alike; it follows the alarm as others are
    // added and removed before it.
    void keysOfIdenticalAlarms()
    {
        auto schedule = open();
        const auto tea = [] { return made(QStringLiteral("Чай"), QTime(7, 5)); }; // a new alarm each time
        schedule->add(tea());
        schedule->add(made(QStringLiteral("Обед"), QTime(13, 0)));
        schedule->add(tea());
        schedule->add(tea());
        const QString key = tea().FileKey();
        QCOMPARE(schedule->keyOf(0), key);
        QCOMPARE(schedule->keyOf(2), key + QStringLiteral("\n2"));
        QCOMPARE(schedule->keyOf(3), key + QStringLiteral("\n3"));
        const quint64 third = schedule->alarm(3).Id;
        QCOMPARE(schedule->alarmOfKey(key + QStringLiteral("\n3")), third);
        schedule->remove(0);
        QCOMPARE(schedule->keyOfAlarm(third), key + QStringLiteral("\n2"));
        QCOMPARE(schedule->alarmOfKey(key + QStringLiteral("\n3")), quint64(0));
        QCOMPARE(schedule->keyOfAlarm(0), QString());
    }

    // "Put off for 5 minutes" is 5 minutes of real time while the clock runs, whatever is done to
    // its wall clock meanwhile (a correction back or forward, a machine that started with a time
    // still to come and was then set right); the state file follows the wall clock, so that a
    // restart after such a change still brings it when it is due.
    void snoozedByRealTime_data()
    {
        QTest::addColumn<qint64>("wallBy");    // the wall clock set by, in seconds, right after
        QTest::addColumn<qint64>("passed");    // the real time that then passes, in seconds
        QTest::addColumn<bool>("restart");     // killed and started again, the wall clock going on
        QTest::addColumn<bool>("comes");
        QTest::newRow("set back an hour: comes after 5 minutes") << qint64(-3600) << qint64(302) << false << true;
        QTest::newRow("set back an hour: not before 5 minutes") << qint64(-3600) << qint64(296) << false << false;
        QTest::newRow("set forward an hour: not before 5 minutes") << qint64(3600) << qint64(10) << false << false;
        QTest::newRow("set forward an hour: after 5 minutes") << qint64(3600) << qint64(302) << false << true;
        QTest::newRow("started years ahead, set right: after 5 minutes") << qint64(-4 * 365 * 86400) << qint64(302) << false << true;
        QTest::newRow("set back an hour, restarted after 5 minutes") << qint64(-3600) << qint64(302) << true << true;
        QTest::newRow("set back an hour, restarted before 5 minutes") << qint64(-3600) << qint64(240) << true << false;
    }

    void snoozedByRealTime()
    {
        QFETCH(qint64, wallBy);
        QFETCH(qint64, passed);
        QFETCH(bool, restart);
        QFETCH(bool, comes);
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=07:05\nPlaySound=0\n");
        // A wall clock and a real clock of the test's own, moved apart.
        QDateTime wall(QDate(2026, 12, 14), QTime(7, 5, 10));
        qint64 real = 1000000;
        TimeSource::set([&wall] { return wall; });
        TimeSource::setElapsed([&real] { return real; });
        auto schedule = open();
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:05Чай"});
        const Reminder::Source twin = m_sources.last();
        schedule->snooze(twin, 5);
        m_reminders.clear();
        wall = wall.addSecs(wallBy);
        schedule->check();
        // The real clock goes on in steps of the checks, the wall clock with it.
        for (qint64 s = 0; s < passed; s += 2) {
            real += 2000;
            wall = wall.addSecs(2);
            if (restart && s + 2 >= passed / 2 && schedule) {
                kill(schedule);
                real = 5; // a new boot: another zero
                schedule = open();
            }
            schedule->check();
        }
        QCOMPARE(m_reminders.size(), comes ? 1 : 0);
        if (comes)
            QCOMPARE(m_reminders.first(), QStringLiteral("07:05Чай\nОтложено в 07:05"));
        QCOMPARE(m_errors, QStringList{});
        schedule.reset();
        TimeSource::set({});
    }

    // An alarm added after its time today is not due late, in this run nor, after kill -9, in
    // the next: the alarm file's write keeps the moment of the latest check.
    void addedAfterItsTime()
    {
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 0, 0)));
        auto schedule = open();
        schedule->check();
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 10, 0)));
        schedule->check();
        schedule->add(made(QStringLiteral("Чай"), QTime(7, 5)));
        QCOMPARE(fileTexts(), QStringList{"07:05Чай"});
        schedule->check();
        kill(schedule);
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 20, 0)));
        schedule = open();
        schedule->check();
        QCOMPARE(m_reminders, QStringList{});
    }

    // The state file is written after the first check, when a reminder comes, and at the end;
    // not by the checks in between.
    void stateWrittenOnlyWhenNeeded()
    {
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=07:05\n");
        const QDate day(2026, 12, 14);
        setNow(QDateTime(day, QTime(7, 4, 50)));
        {
            auto schedule = open();
            QVERIFY(!QFile::exists(statePath()));
            schedule->check();
            const IniFile::Stamp first = IniFile::stampOf(statePath());
            QVERIFY(first.exists);
            QCOMPARE(stateMoment(), QDateTime(day, QTime(7, 4, 50)));
            for (int s : {52, 54, 56, 58}) {
                setNow(QDateTime(day, QTime(7, 4, s)));
                schedule->check();
            }
            QVERIFY(IniFile::stampOf(statePath()) == first);
            setNow(QDateTime(day, QTime(7, 5, 0)));
            schedule->check();
            QCOMPARE(m_reminders, QStringList{"07:05Чай"});
            QCOMPARE(stateMoment(), QDateTime(day, QTime(7, 5, 0)));
            setNow(QDateTime(day, QTime(7, 5, 2)));
            schedule->check();
            QCOMPARE(stateMoment(), QDateTime(day, QTime(7, 5, 0)));
        }
        QCOMPARE(stateMoment(), QDateTime(day, QTime(7, 5, 2)));
    }

    // An alarm off over its due minute does not come late when turned on again; one on beside it
    // does.
    void offNotShownLate()
    {
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Отмечен\nTime=07:05\n[Alarm2]\nMessage=Снят\nTime=07:05\n");
        const QDate day(2026, 12, 14);
        setNow(QDateTime(day, QTime(7, 3, 0)));
        auto schedule = open();
        schedule->check();
        schedule->setOn(1, false);
        setNow(QDateTime(day, QTime(7, 4, 0)));
        schedule->check();
        setNow(QDateTime(day, QTime(7, 31, 0)));
        schedule->check();
        schedule->setOn(1, true);
        setNow(QDateTime(day, QTime(7, 31, 2)));
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:05Отмечен\nПропущенное напоминание: сегодня в 07:05"});
    }

    // The end leaves alone a file that holds every change already (that an alarm is off is never
    // saved), even one that lacks keys a writing pass would add; finish() runs once.
    void endWritesOnlyChanges()
    {
        const QByteArray text = "[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Раз\nTime=09:00\n";
        writeAlarms(text);
        {
            auto schedule = open();
            schedule->setOn(0, false);
            QCOMPARE(schedule->finish(), QString());
        }
        QCOMPARE(readBytes(alarmsPath()), text);
        QCOMPARE(m_errors, QStringList{});
    }

    void followsTheFile_data()
    {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("written in place") << false;
        QTest::newRow("replaced by a rename") << true;
    }

    // Another writer changes the file while the clock runs: a new alarm appears and reminds in
    // its minute, a removed one goes and no longer reminds, and the records it still holds keep
    // whether they are on and their reminder's state. What the clock adds afterwards joins what
    // the other writer wrote, and the end then has nothing to add.
    void followsTheFile()
    {
        QFETCH(bool, byRename);
        writeAlarms("[Global Options]\nAlarmCount=3\n"
                    "[Alarm1]\nMessage=Первый\nTime=07:05\nPlaySound=0\n"
                    "[Alarm2]\nMessage=Второй\nTime=07:06\nPlaySound=0\n"
                    "[Alarm3]\nMessage=Третий\nTime=07:06\nPlaySound=0\n");
        QByteArray atEnd;
        {
            auto schedule = open();
            schedule->setOn(2, false);
            const quint64 third = schedule->alarm(2).Id;
            schedule->check();
            QCOMPARE(m_reminders, QStringList{"07:05Первый"});

            writeAlarmsBy(byRename, "[Global Options]\nAlarmCount=3\n"
                                    "[Alarm1]\nMessage=Первый\nTime=07:05\nPlaySound=0\n"
                                    "[Alarm2]\nMessage=Третий\nTime=07:06\nPlaySound=0\n"
                                    "[Alarm3]\nMessage=Новый\nTime=07:06\nPlaySound=0\n");
            QTRY_COMPARE_WITH_TIMEOUT(lines(*schedule), (QStringList{"[x] 07:05Первый", "[ ] 07:06Третий", "[x] 07:06Новый"}), 3000);
            QCOMPARE(schedule->alarm(1).Id, third);
            schedule->check(); // still 07:05: the first was shown this minute
            setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 6, 0)));
            schedule->check();
            QCOMPARE(m_reminders, (QStringList{"07:05Первый", "07:06Новый"}));

            schedule->add(made(QStringLiteral("Пятый"), QTime(9, 0)));
            QCOMPARE(fileTexts(), (QStringList{"07:05Первый", "07:06Третий", "07:06Новый", "09:00Пятый"}));

            // The clock's own write replaced the file: a write in place to the new one is seen too.
            atEnd = readBytes(alarmsPath()).replace("Message=Новый", "Message=Новый 2");
            writeAlarmsBy(false, atEnd);
            QTRY_COMPARE_WITH_TIMEOUT(lines(*schedule).at(2), QStringLiteral("[x] 07:06Новый 2"), 3000);
        }
        QCOMPARE(readBytes(alarmsPath()), atEnd);
        QCOMPARE(m_errors, QStringList{});
    }

    void messageAsTheFileReadsIt_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("held"); // the message as the schedule holds it, and the file reads it
        const QString long3000 = QString(3000, u'ж');
        QTest::newRow("line feed") << "Чай\nс лимоном" << "Чай с лимоном";
        QTest::newRow("CR LF and a lone CR") << "Чай\r\nс\rлимоном" << "Чай  с лимоном";
        QTest::newRow("3000 characters") << long3000 << long3000.left(2047);
        QTest::newRow("a surrogate pair across the end")
            << QString(2046, u'ж') + QStringLiteral("😀 и дальше") << QString(2046, u'ж');
    }

    // A message that the file cannot keep as given (a line break, more than its reader gives
    // back) is held as the file reads it: when the file is read again after another writer
    // changed another alarm, the alarm is the same one, still off for this run, and what was put
    // off from its twin still comes.
    void messageAsTheFileReadsIt()
    {
        QFETCH(QString, message);
        QFETCH(QString, held);
        auto schedule = open();
        schedule->add(made(QStringLiteral("Обед"), QTime(13, 0)));
        schedule->add(made(message, QTime(7, 5)));
        schedule->add(made(message, QTime(7, 6)));
        schedule->setOn(1, false);
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 6, 10)));
        schedule->check();
        QCOMPARE(m_reminders.size(), 1);
        const Reminder::Source twin = m_sources.last();
        schedule->snooze(twin, 5);
        m_reminders.clear();

        writeAlarmsBy(true, readBytes(alarmsPath()).replace("Message=Обед", "Message=Ужин"));
        QTRY_COMPARE_WITH_TIMEOUT(schedule->alarm(0).Message, QStringLiteral("Ужин"), 3000);
        QCOMPARE(schedule->count(), 3);
        QVERIFY(!schedule->isOn(1));
        QCOMPARE(schedule->alarm(1).Message, held);
        QCOMPARE(schedule->snoozed().entries().size(), 1);
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 11, 30)));
        schedule->check();
        QCOMPARE(m_reminders, QStringList{twin.text + QStringLiteral("\nОтложено в 07:06")});
        QCOMPARE(m_errors, QStringList{});
    }

    void fileChangedWhileEditing_data()
    {
        QTest::addColumn<bool>("removedOnDisk");
        QTest::newRow("the edited alarm still on disk") << false;
        QTest::newRow("the edited alarm removed on disk") << true;
    }

    // The file read again waits while a record is being edited; the edit is then made on the
    // records as the file holds them, and an alarm removed on disk meanwhile comes back edited,
    // not lost.
    void fileChangedWhileEditing()
    {
        QFETCH(bool, removedOnDisk);
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Первый\nTime=07:00\n[Alarm2]\nMessage=Второй\nTime=08:00\n");
        auto schedule = open();
        schedule->setEditing(true);
        writeAlarmsBy(true, removedOnDisk
                          ? QByteArray("[Global Options]\nAlarmCount=2\n"
                                       "[Alarm1]\nMessage=Первый\nTime=07:00\n[Alarm2]\nMessage=Третий\nTime=10:00\n")
                          : QByteArray("[Global Options]\nAlarmCount=3\n[Alarm1]\nMessage=Первый\nTime=07:00\n"
                                       "[Alarm2]\nMessage=Второй\nTime=08:00\n[Alarm3]\nMessage=Третий\nTime=10:00\n"));
        QTest::qWait(800);
        QCOMPARE(lines(*schedule), (QStringList{"[x] 07:00Первый", "[x] 08:00Второй"}));
        const quint64 edited = schedule->alarm(1).Id;
        schedule->edit(1, made(QStringLiteral("Второй поздно"), QTime(8, 30)));
        schedule->setEditing(false);
        const QStringList expected = removedOnDisk
            ? QStringList{"07:00Первый", "10:00Третий", "08:30Второй поздно"}
            : QStringList{"07:00Первый", "08:30Второй поздно", "10:00Третий"};
        QStringList shown;
        for (const QString &text : expected)
            shown << QStringLiteral("[x] ") + text;
        QCOMPARE(lines(*schedule), shown);
        QCOMPARE(schedule->alarm(schedule->indexOf(edited)).GetAlarmText(), QStringLiteral("08:30Второй поздно"));
        QCOMPARE(fileTexts(), expected);
    }

    // A file read again with an alarm that does not read is handled as at start: its fault told
    // once, however often the file is read again while it is there, and its keys kept.
    void unreadableAlarmReportedOnce()
    {
        const QByteArray bad = "[Alarm2]\nMessage=Плохой\nTime=25:61\n";
        writeAlarms("[Global Options]\nAlarmCount=2\n[Alarm1]\nMessage=Первый\nTime=07:00\n" + bad);
        auto schedule = open();
        QCOMPARE(m_errors, QStringList{"Alarm2: '25:61' is not a valid time"});
        writeAlarmsBy(true, "[Global Options]\nAlarmCount=3\n[Alarm1]\nMessage=Первый\nTime=07:00\n" + bad
                                + "[Alarm3]\nMessage=Третий\nTime=10:00\n");
        QTRY_COMPARE_WITH_TIMEOUT(lines(*schedule), (QStringList{"[x] 07:00Первый", "[x] 10:00Третий"}), 3000);
        schedule->add(made(QStringLiteral("Ещё"), QTime(11, 0)));
        QCOMPARE(m_errors, QStringList{"Alarm2: '25:61' is not a valid time"});
        QVERIFY(readBytes(alarmsPath()).contains("Message=Плохой"));
        QVERIFY(readBytes(alarmsPath()).contains("Time=25:61"));
        QCOMPARE(schedule->count(), 3);
    }
    // A reminder put off, the clock killed, and started again with a wrong wall clock (one that
    // starts in 2000 until its time is set, one an hour slow), then set right: the state file
    // keeps the moment it is due as it was put off, over more restarts too, and it comes at that
    // moment, or at once, late, when the clock is set right after it.
    void snoozedOverAWrongClockAtStart_data()
    {
        QTest::addColumn<QDateTime>("startedAt"); // the wall clock at the restart, at 07:07 real
        QTest::addColumn<QTime>("setRightAt");    // the real time at which it is set right
        QTest::addColumn<QTime>("comesAt");       // the real time of the first check that brings it
        QTest::addColumn<QString>("late");        // the line it comes with, if late
        const QDateTime y2000(QDate(2000, 1, 1), QTime(0, 0));
        QTest::newRow("in 2000, set right before its time") << y2000 << QTime(7, 10) << QTime(7, 15, 10) << "";
        QTest::newRow("in 2000, set right after it")
            << y2000 << QTime(7, 20) << QTime(7, 20) << "\nПропущенное напоминание: сегодня в 07:15";
        QTest::newRow("an hour slow, set right before its time")
            << QDateTime(QDate(2026, 12, 14), QTime(6, 7)) << QTime(7, 10) << QTime(7, 15, 10) << "";
    }

    void snoozedOverAWrongClockAtStart()
    {
        QFETCH(QDateTime, startedAt);
        QFETCH(QTime, setRightAt);
        QFETCH(QTime, comesAt);
        QFETCH(QString, late);
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=07:05\nPlaySound=0\n");
        const QDate day(2026, 12, 14);
        QDateTime real(day, QTime(7, 5, 10));
        qint64 wallAhead = 0; // the wall clock less the real time, in ms
        TimeSource::set([&] { return real.addMSecs(wallAhead); });
        TimeSource::setElapsed([&] { return real.toMSecsSinceEpoch(); });
        auto schedule = open();
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:05Чай"});
        schedule->snooze(m_sources.last(), 10);
        const QDateTime due(day, QTime(7, 15, 10));
        const auto kept = [this] {
            const QList<ReminderState::Snoozed> s = ReminderState(statePath()).readContent().snoozed;
            return s.size() == 1 ? s.first().due : QDateTime();
        };
        QCOMPARE(kept(), due);
        m_reminders.clear();
        kill(schedule);
        real = QDateTime(day, QTime(7, 7));
        wallAhead = real.msecsTo(startedAt);
        schedule = open();
        bool restarted = false;
        for (; real.time() <= QTime(7, 30); real = real.addSecs(2)) {
            if (real.time() == setRightAt)
                wallAhead = 0;
            // Once more while the clock is still wrong.
            if (!restarted && real.time() >= QTime(7, 9)) {
                restarted = true;
                kill(schedule);
                schedule = open();
            }
            schedule->check();
            if (!m_reminders.isEmpty())
                break;
            QVERIFY2(kept() == due, qPrintable(real.toString() + u' ' + kept().toString(Qt::ISODateWithMs)));
        }
        QCOMPARE(real.time(), comesAt);
        QCOMPARE(m_reminders, QStringList{"07:05Чай\nОтложено в 07:05" + late});
        QCOMPARE(kept(), QDateTime());
    }

    // The zone changed while the clock runs (the desktop's zone set from Yekaterinburg to London,
    // or back): moved west, the alarms of the hours the new zone repeats remind in their minutes
    // again, once each; moved east, those of the hours it skips come late, once. Moved onto a day
    // on which the new zone skips an hour, an alarm in that hour reminds in time after it.
    void zoneMoved_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QDateTime>("start"); // the wall time of the first zone
        QTest::addColumn<QTime>("movedAt");   // and the change of zone
        QTest::addColumn<QTime>("until");     // the wall time of the second zone
        QTest::addColumn<QStringList>("reminders");
        const QByteArray yekaterinburg("Asia/Yekaterinburg"), london("Europe/London");
        const QDateTime monday(QDate(2026, 12, 14), QTime(6, 0));
        QTest::newRow("west") << yekaterinburg << london << monday << QTime(9, 0) << QTime(10, 0)
                              << QStringList{"07:30Подъём", "08:45Выход", "07:30Подъём", "08:45Выход"};
        QTest::newRow("east") << london << yekaterinburg << monday << QTime(7, 0) << QTime(13, 0)
                              << QStringList{"07:30Подъём\nПропущенное напоминание: сегодня в 07:30",
                                             "08:45Выход\nПропущенное напоминание: сегодня в 08:45"};
        QTest::newRow("west, on the day London skips 01:00 to 01:59")
            << yekaterinburg << london << QDateTime(QDate(2027, 3, 28), QTime(5, 0)) << QTime(5, 30) << QTime(3, 0)
            << QStringList{"01:30Ночь"};
    }

    void zoneMoved()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QDateTime, start);
        QFETCH(QTime, movedAt);
        QFETCH(QTime, until);
        QFETCH(QStringList, reminders);
        const QByteArray zoneBefore = qgetenv("TZ");
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", zoneBefore);
            tzset();
        });
        qputenv("TZ", from);
        tzset();
        writeAlarms("[Global Options]\nAlarmCount=3\n"
                    "[Alarm1]\nMessage=Подъём\nTime=07:30\nPlaySound=0\n"
                    "[Alarm2]\nMessage=Выход\nTime=08:45\nPlaySound=0\n"
                    "[Alarm3]\nMessage=Ночь\nTime=01:30\nPlaySound=0\n");
        // The wall clock as the process reads it: the moment, in whatever zone is set now.
        qint64 instant = QDateTime(start.date(), start.time()).toMSecsSinceEpoch();
        TimeSource::set([&instant] { return QDateTime::fromMSecsSinceEpoch(instant); });
        auto schedule = open();
        for (; TimeSource::now().time() < movedAt; instant += 20000)
            schedule->check();
        qputenv("TZ", to);
        tzset();
        for (; TimeSource::now().time() < until; instant += 20000) {
            schedule->check();
            if (m_reminders.size() > reminders.size())
                break;
        }
        QCOMPARE(m_reminders, reminders);
    }

    // An alarm written into the file by hand after its time, seen by the running clock, is not
    // shown late after kill -9 and a restart, as it is not after SIGTERM: the clock first saw it
    // after its minute.
    void addedByHandNotMissedAfterKill()
    {
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Обед\nTime=13:00\n");
        const QDate day(2026, 12, 14);
        setNow(QDateTime(day, QTime(6, 50)));
        auto schedule = open();
        schedule->check();
        for (QTime t(6, 50, 2); t < QTime(7, 40); t = t.addSecs(60)) {
            setNow(QDateTime(day, t));
            schedule->check();
        }
        writeAlarms("[Global Options]\nAlarmCount=2\n[Alarm1]\nMessage=Обед\nTime=13:00\n"
                    "[Alarm2]\nMessage=Чай\nTime=07:00\n");
        schedule->followFile();
        QCOMPARE(schedule->count(), 2);
        setNow(QDateTime(day, QTime(7, 40, 2)));
        schedule->check();
        kill(schedule);
        setNow(QDateTime(day, QTime(7, 41)));
        schedule = open();
        schedule->check();
        QCOMPARE(m_reminders, QStringList{});
    }

    // A box whose alarm was deleted meanwhile is not put off: nothing comes again from it, in
    // this run or the next.
    void snoozedFromADeletedAlarm()
    {
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=07:05\n");
        const QDate day(2026, 12, 14);
        setNow(QDateTime(day, QTime(7, 5, 10)));
        auto schedule = open();
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:05Чай"});
        schedule->remove(0);
        schedule->snooze(m_sources.last(), 5);
        QCOMPARE(ReminderState(statePath()).readContent().snoozed, QList<ReminderState::Snoozed>{});
        setNow(QDateTime(day, QTime(7, 10, 12)));
        schedule->check();
        kill(schedule);
        setNow(QDateTime(day, QTime(7, 20)));
        schedule = open();
        schedule->check();
        QCOMPARE(m_reminders, QStringList{"07:05Чай"});
    }

    // Deleted alarms leave no sections of their own behind AlarmCount: an alarm added later in
    // such a place takes none of the keys written there by hand.
    void noSectionsLeftBehind()
    {
        writeAlarms("[Global Options]\nAlarmCount=3\n[Alarm1]\nMessage=Раз\nTime=07:00\n"
                    "[Alarm2]\nMessage=Два\nTime=08:00\n[Alarm3]\nMessage=Три\nTime=09:00\nNote=по средам звонить\n"
                    "[Alarm4]\nMessage=Забытый\nTime=10:00\n[Other]\nKey=1\n");
        auto schedule = open();
        schedule->remove(2);
        schedule->remove(1);
        const IniFile ini(alarmsPath());
        QCOMPARE(ini.ReadSections(), (QStringList{"Global Options", "Alarm1", "Other"}));
        schedule->add(made(QStringLiteral("Новый"), QTime(11, 0)));
        schedule->add(made(QStringLiteral("Ещё"), QTime(12, 0)));
        const IniFile after(alarmsPath());
        QCOMPARE(after.ReadSection(QStringLiteral("Alarm3")), (QStringList{"Message", "Time", "PlaySound", "Recurring"}));
        QCOMPARE(fileTexts(), (QStringList{"07:00Раз", "11:00Новый", "12:00Ещё"}));
    }
};

QTEST_GUILESS_MAIN(TestAlarmSchedule)
#include "tst_alarmschedule.moc"
