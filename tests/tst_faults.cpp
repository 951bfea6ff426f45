// The alarm list and the clock offscreen when the disk fails them: a read-only or full
// configuration folder during an add, an edit, a delete and at exit; and reminder boxes left open
// while other alarms fall due in the next minutes, under the real two-second check.
#include "alarms/ReminderBox.h"
#include "alarms/U_alarm.h"
#include "alarms/U_frame_main.h"
#include "alarms/U_settings.h"
#include "AlarmWindow.h"
#include "clock/U_clock.h"
#include "controls/ErrorBox.h"
#include "controls/MaskEdit.h"
#include "DiskFault.h"
#include "platform/SecondTimer.h"
#include "platform/TimeSource.h"
#include "RecordingPlayer.h"
#include "schedule/AlarmFile.h"
#include "schedule/Reminder.h"
#include "schedule/TAlarm.h"
#include "TestKit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QByteArray TwoAlarms = "[Global Options]\nAlarmCount=2\n"
                             "[Alarm1]\nMessage=Обед\nTime=13:00\nPlaySound=0\nRecurring=0\n"
                             "[Alarm2]\nMessage=Ужин\nTime=19:00\nPlaySound=0\nRecurring=0\n";

// Answers the next modal editor with the message and the time, and OK.
void answerEditor(const QString &message, const QString &time)
{
    QTimer::singleShot(0, [message, time] {
        auto *editor = qobject_cast<TSettingsForm *>(QApplication::activeModalWidget());
        QVERIFY(editor);
        editor->MessageEdit->setText(message);
        editor->TimeMaskEdit->setText(time);
        editor->accept();
    });
}

// The add, edit or delete of the list's first or second line, as the user makes it.
void makeChange(TFrame3 &frame, const QString &change)
{
    if (change == QLatin1String("add")) {
        answerEditor(QStringLiteral("Чай"), QStringLiteral("16:00"));
        frame.NewBtn->click();
    } else if (change == QLatin1String("edit")) {
        frame.AlarmList->setItemIndex(0);
        answerEditor(QStringLiteral("Поздний обед"), QStringLiteral("13:30"));
        frame.EditBtn->click();
    } else {
        frame.AlarmList->setItemIndex(1);
        answerQuestion(QStringLiteral("Удалить"));
        frame.DeleteBtn->click();
    }
}

QStringList listed(const TFrame3 &frame)
{
    QStringList out;
    for (int i = 0; i < frame.AlarmList->Count(); ++i)
        out << frame.AlarmList->item(i)->text();
    return out;
}

// The alarms the file gives back, as the list shows them.
QStringList readBack(const QString &path)
{
    QStringList out;
    AlarmFile(path).read([&](TAlarm *alarm) {
        out << alarm->GetAlarmText();
        delete alarm;
    });
    return out;
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The reminder boxes on screen, in no particular order.
QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible() && box->windowTitle() == QLatin1String("Warning"))
            boxes << box;
    }
    return boxes;
}

// Their texts, sorted.
QStringList boxTexts()
{
    QStringList texts;
    for (QMessageBox *box : openBoxes())
        texts << box->text();
    texts.sort();
    return texts;
}

QMessageBox *boxWithText(const QString &text)
{
    for (QMessageBox *box : openBoxes()) {
        if (box->text() == text)
            return box;
    }
    return nullptr;
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_errors;

    QString dir() const { return m_config.path() + QStringLiteral("/tiktak"); }
    QString alarmsPath() const { return dir() + QStringLiteral("/Alarms.ini"); }
    QString settingsPath() const { return dir() + QStringLiteral("/lum_Clock.INI"); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }

    void init()
    {
        m_errors.clear();
        QDir(dir()).removeRecursively();
        freshState(m_config.path() + QStringLiteral("/state"));
        writeBytes(alarmsPath(), TwoAlarms);
        ErrorBox::setSink([this](const QString &text) { m_errors << text; });
        setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)));
    }

    void cleanup()
    {
        ErrorBox::setSink({});
        TimeSource::set({});
        for (QMessageBox *box : openBoxes())
            delete box;
    }

    void changeUnderFault_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("after"); // the list after the change
        QTest::addColumn<bool>("thenExit");     // written by the exit, or else by the next change

        const QStringList added = {"13:00Обед", "19:00Ужин", "16:00Чай"};
        const QStringList edited = {"13:30Поздний обед", "19:00Ужин"};
        const QStringList deleted = {"13:00Обед"};
        for (const auto &[fault, name] : {std::pair{DiskFault::ReadOnly, "read-only"}, std::pair{DiskFault::Full, "full"}}) {
            QTest::addRow("%s: add, then exit", name) << int(fault) << "add" << added << true;
            QTest::addRow("%s: edit, then exit", name) << int(fault) << "edit" << edited << true;
            QTest::addRow("%s: delete, then exit", name) << int(fault) << "delete" << deleted << true;
            QTest::addRow("%s: add, then add", name) << int(fault) << "add" << added << false;
            QTest::addRow("%s: edit, then add", name) << int(fault) << "edit" << edited << false;
            QTest::addRow("%s: delete, then add", name) << int(fault) << "delete" << deleted << false;
        }
    }

    // A change the disk refuses is shown, kept in the list, and leaves the old file whole and
    // alone; once the disk takes writes again, the next change or the exit writes it all.
    void changeUnderFault()
    {
        QFETCH(int, fault);
        QFETCH(QString, change);
        QFETCH(QStringList, after);
        QFETCH(bool, thenExit);

        QStringList expected = after;
        {
            AlarmWindow alarms;
            TFrame3 &frame = alarms.frame;
            const QByteArray before = readBytes(alarmsPath());
            {
                DiskFault broken(DiskFault::Kind(fault), dir());
                makeChange(frame, change);
            }
            QCOMPARE(m_errors, QStringList{"Unable to write to Alarms.ini."});
            QCOMPARE(listed(frame), after);
            QCOMPARE(readBytes(alarmsPath()), before);
            QCOMPARE(entriesOf(dir()), QStringList{"Alarms.ini"});

            if (!thenExit) {
                answerEditor(QStringLiteral("Сон"), QStringLiteral("23:00"));
                frame.NewBtn->click();
                expected << QStringLiteral("23:00Сон");
                QCOMPARE(readBack(alarmsPath()), expected);
            }
        }
        QCOMPARE(m_errors, QStringList{"Unable to write to Alarms.ini."});
        QCOMPARE(readBack(alarmsPath()), expected);
        QCOMPARE(entriesOf(dir()), QStringList{"Alarms.ini"});
    }

    void exitUnderFault_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("unsaved"); // a change the disk refused before the exit
        QTest::newRow("read-only, nothing unsaved") << int(DiskFault::ReadOnly) << false;
        QTest::newRow("full, nothing unsaved") << int(DiskFault::Full) << false;
        QTest::newRow("read-only, a change unsaved") << int(DiskFault::ReadOnly) << true;
        QTest::newRow("full, a change unsaved") << int(DiskFault::Full) << true;
    }

    // At exit the clock's settings cannot be kept and that is not shown (the clean-up at exit
    // swallows its errors). The alarm file is written only when it lacks a change: with nothing
    // unsaved there is nothing to fail; an unsaved change fails again, is kept in the state
    // folder and said so. Both files stay as they were; the next start, on a folder that takes
    // writes again, writes the change kept, once, whichever alarm another writer changed meanwhile.
    void exitUnderFault()
    {
        QFETCH(int, fault);
        QFETCH(bool, unsaved);
        writeBytes(settingsPath(), "[Posit_Form]\nleft=10\nTop=20\n");
        const QByteArray settings = readBytes(settingsPath());
        const QByteArray alarms = readBytes(alarmsPath());
        QString kept;
        {
            RecordingPlayer player;
            TF_clock clock(&player);
            AlarmWindow alarms;
            kept = alarms.schedule.keptChangesFileName();
            clock.show();
            clock.move(33, 44);
            clock.N301->setChecked(false);
            DiskFault broken(DiskFault::Kind(fault), dir());
            if (unsaved)
                makeChange(alarms.frame, QStringLiteral("delete"));
            clock.FormDestroy();
            // As the program ends: what the alarms cannot write is told at once.
            if (const QString failed = alarms.schedule.finish(); !failed.isEmpty())
                ErrorBox::showNow(failed);
        }
        const QStringList told = {QStringLiteral("Unable to write to Alarms.ini."),
                                  QStringLiteral("Unable to write to Alarms.ini: the changes to the alarms are kept in "
                                                 "%1 until it can be written.").arg(kept)};
        QCOMPARE(m_errors, unsaved ? told : QStringList{});
        QCOMPARE(readBytes(settingsPath()), settings);
        QCOMPARE(readBytes(alarmsPath()), alarms);
        QCOMPARE(entriesOf(dir()), (QStringList{"Alarms.ini", "lum_Clock.INI"}));
        QCOMPARE(QFileInfo::exists(kept), unsaved);

        // Another writer changes the first alarm meanwhile; the start makes the deletion on it.
        writeBytes(alarmsPath(), readBytes(alarmsPath()).replace("Обед", "Завтрак"));
        m_errors.clear();
        const QStringList after = unsaved ? QStringList{"13:00Завтрак"} : QStringList{"13:00Завтрак", "19:00Ужин"};
        for (int start = 0; start < 2; ++start) {
            AlarmWindow again;
            QCOMPARE(listed(again.frame), after);
            QCOMPARE(readBack(alarmsPath()), listed(again.frame));
            QVERIFY(!QFileInfo::exists(kept));
        }
        QCOMPARE(m_errors, QStringList{});
    }

    void settingUnderFault_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("read-only") << int(DiskFault::ReadOnly);
        QTest::newRow("full") << int(DiskFault::Full);
    }

    // A setting changed while the folder refuses writes: told once, however many changes follow,
    // the file left as it was; once the folder takes writes again, the next change writes it all.
    void settingUnderFault()
    {
        QFETCH(int, fault);
        writeBytes(settingsPath(), "[Posit_Form]\nleft=10\nTop=20\n");
        const QByteArray settings = readBytes(settingsPath());
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.show();
        {
            DiskFault broken(DiskFault::Kind(fault), dir());
            clock.N301->setChecked(false);
            QTRY_COMPARE_WITH_TIMEOUT(m_errors, QStringList{"Unable to write to lum_Clock.INI."}, 3000);
            clock.N151->setChecked(false);
            QTest::qWait(1500);
            QCOMPARE(m_errors, QStringList{"Unable to write to lum_Clock.INI."});
            QCOMPARE(readBytes(settingsPath()), settings);
        }
        clock.N8->setChecked(false);
        QTRY_VERIFY_WITH_TIMEOUT(readBytes(settingsPath()).contains("1_=0\n15_=0\n30_=0\n"), 3000);
        QCOMPARE(m_errors.size(), 1);
    }

    void snoozedUnderFault_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("read-only") << int(DiskFault::ReadOnly);
        QTest::newRow("full") << int(DiskFault::Full);
    }

    // A reminder put off while the state folder refuses writes: the user is told once (not at
    // each check after), the reminder still comes again in this run, and the old state file
    // stays whole.
    void snoozedUnderFault()
    {
        QFETCH(int, fault);
        writeBytes(alarmsPath(), "[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=10:00\nPlaySound=0\n");
        QStringList shown;
        QList<Reminder::Source> sources;
        const QString stateDir = m_config.path() + QStringLiteral("/state/tiktak");
        AlarmWindow alarms([&](const Reminder &reminder) {
            shown << reminder.text;
            sources << reminder.source;
        });
        alarms.schedule.check();
        QCOMPARE(shown, QStringList{"10:00Чай"});
        const QByteArray before = readBytes(stateDir + QStringLiteral("/reminders"));
        QVERIFY(!before.isEmpty());
        {
            DiskFault broken(DiskFault::Kind(fault), stateDir);
            setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 20)));
            alarms.schedule.snooze(sources.last(), 5);
            for (const QTime t : {QTime(10, 2, 0), QTime(10, 4, 0), QTime(10, 5, 22), QTime(10, 5, 24)}) {
                setNow(QDateTime(QDate(2026, 12, 14), t));
                alarms.schedule.check();
            }
            QCOMPARE(readBytes(stateDir + QStringLiteral("/reminders")), before);
            QCOMPARE(QDir(stateDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{"reminders"});
        }
        QCOMPARE(shown, (QStringList{"10:00Чай", "10:00Чай\nОтложено в 10:00"}));
        QCOMPARE(m_errors, QStringList{QStringLiteral("Unable to write to %1/reminders: reminders due while the clock "
                                                      "is not running cannot be shown when it starts again.")
                                           .arg(stateDir)});
    }

    // One box left unanswered while alarms of the next minutes fall due, under the real timer:
    // each opens its own box at its first check in its minute, none twice, and the boxes can be
    // answered in any order.
    void remindersAcrossMinutes()
    {
        writeBytes(alarmsPath(), "[Global Options]\nAlarmCount=4\n"
                                 "[Alarm1]\nMessage=A\nTime=07:05\nPlaySound=0\n"
                                 "[Alarm2]\nMessage=B\nTime=07:06\nPlaySound=0\n"
                                 "[Alarm3]\nMessage=C\nTime=07:07\nPlaySound=0\n"
                                 "[Alarm4]\nMessage=D\nTime=07:07\nPlaySound=0\n");
        QDateTime now(QDate(2026, 12, 14), QTime(7, 4, 50));
        TimeSource::set([&now] { return now; });
        AlarmWindow alarms;
        ReminderBox::follow(alarms.schedule);
        int ticks = 0;
        connect(alarms.schedule.checkTimer(), &SecondTimer::timeout, this, [&ticks] { ++ticks; });
        // Moves the clock on and waits for that many checks of the real timer.
        const auto at = [&](QTime time, int checks) {
            now.setTime(time);
            const int until = ticks + checks;
            QTRY_VERIFY_WITH_TIMEOUT(ticks >= until, checks * 2000 + 1500);
        };

        at(QTime(7, 4, 59), 1);
        QCOMPARE(boxTexts(), QStringList{});
        at(QTime(7, 5, 0), 2);
        QCOMPARE(boxTexts(), QStringList{"07:05A"});
        QPointer<QMessageBox> first = boxWithText(QStringLiteral("07:05A"));
        at(QTime(7, 6, 0), 2);
        QCOMPARE(boxTexts(), (QStringList{"07:05A", "07:06B"}));
        QCOMPARE(boxWithText(QStringLiteral("07:05A")), first.data());
        at(QTime(7, 7, 30), 2);
        QCOMPARE(boxTexts(), (QStringList{"07:05A", "07:06B", "07:07C", "07:07D"}));

        // Answered neither newest first nor oldest first, each by a click on its own OK.
        QStringList left = boxTexts();
        const QStringList order = {"07:07C", "07:05A", "07:07D", "07:06B"};
        for (const QString &text : order) {
            QPointer<QMessageBox> box = boxWithText(text);
            QVERIFY2(box, qPrintable(text));
            // Through the box's window, as the window system delivers a click, so that a box
            // blocked by another modal one would not see it.
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
            QTRY_VERIFY2_WITH_TIMEOUT(box.isNull(), qPrintable(text + QStringLiteral(" is still open")), 1000);
            left.removeOne(text);
            QCOMPARE(boxTexts(), left);
        }
        // Answered within its minute, none comes back; the next minute brings nothing new.
        at(QTime(7, 7, 40), 1);
        at(QTime(7, 8, 0), 1);
        QCOMPARE(boxTexts(), QStringList{});
        QCOMPARE(m_errors, QStringList{});
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
