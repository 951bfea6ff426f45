// The alarm list window offscreen: the checks of ticked lines, add/edit/delete through the real
// editor, the buttons following the selection, the alarm file after every change, and the list
// following the file when another writer changes it.
#include "schedule/AlarmFile.h"
#include "schedule/ReminderState.h"
#include "schedule/AlarmSchedule.h"
#include "schedule/Reminder.h"
#include "platform/SecondTimer.h"
#include "schedule/TAlarm.h"
#include "AlarmWindow.h"
#include "alarms/U_alarm.h"
#include "alarms/U_frame_main.h"
#include "alarms/U_settings.h"
#include "controls/ErrorBox.h"
#include "controls/MaskEdit.h"
#include "platform/TimeSource.h"
#include "TestKit.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {


// Answers the next modal editor with `fill` and OK, or with Cancel when fill is empty.
void answerEditor(std::function<void(TSettingsForm &)> fill)
{
    QTimer::singleShot(0, [fill] {
        auto *editor = qobject_cast<TSettingsForm *>(QApplication::activeModalWidget());
        QVERIFY(editor);
        if (!fill) {
            editor->reject();
            return;
        }
        fill(*editor);
        editor->accept();
    });
}

} // namespace

class TestAlarmList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_errors;
    QStringList m_reminders;
    QList<Reminder::Source> m_sources;
    QList<bool> m_sounds;

    // Notes each reminder the schedule gives.
    std::function<void(const Reminder &)> remind()
    {
        return [this](const Reminder &r) {
            m_reminders << r.text;
            m_sources << r.source;
            m_sounds << r.sound;
        };
    }

    QString alarmsPath() const { return m_config.path() + QStringLiteral("/tiktak/Alarms.ini"); }
    QString statePath() const { return m_config.path() + QStringLiteral("/state/tiktak/reminders"); }

    // The moment the state file names, or an invalid one.
    QDateTime stateMoment() const { return ReminderState(statePath()).read().value_or(QDateTime()); }

    // A clock killed with kill -9 leaves the state file as it was last written: `form` goes, and
    // the file is put back as it was before.
    void kill(std::unique_ptr<AlarmWindow> &form)
    {
        const QByteArray state = readBytes(statePath());
        form.reset();
        writeBytes(statePath(), state);
    }

    void writeAlarms(const QByteArray &text)
    {
        QDir().mkpath(m_config.path() + QStringLiteral("/tiktak"));
        QFile f(alarmsPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // As another program writes the file: in place, or a new file renamed over it.
    void writeAlarmsBy(bool rename, const QByteArray &text)
    {
        const QString path = rename ? alarmsPath() + QStringLiteral(".new") : alarmsPath();
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(text), text.size());
        f.close();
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

    QByteArray readAlarms() const
    {
        QFile f(alarmsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QStringList lines(const TFrame3 &frame)
    {
        QStringList out;
        for (int i = 0; i < frame.AlarmList->Count(); ++i)
            out << (frame.AlarmList->Checked(i) ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + frame.AlarmList->item(i)->text();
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
        ErrorBox::setSink([this](const QString &text) { m_errors << text; });
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 5, 10))); // a Monday
    }

    void cleanup()
    {
        ErrorBox::setSink({});
        TimeSource::set({});
    }

    // Read at creation, every line ticked and none selected; an unticked line between ticked
    // ones is skipped and the checks go on past it; the window need never be shown.
    void checksSkipOnlyUntickedLines()
    {
        writeAlarms("[Global Options]\nAlarmCount=4\n"
                    "[Alarm1]\nMessage=Первый\nTime=07:05\n"
                    "[Alarm2]\nMessage=Второй\nTime=07:05\n"
                    "[Alarm3]\nMessage=Третий\nTime=07:05\n"
                    "[Alarm4]\nMessage=Позже\nTime=07:06\n");
        AlarmWindow w(remind());
        TForm1 &form = w.form;
        TFrame3 &frame = w.frame;
        QCOMPARE(lines(frame), (QStringList{"[x] 07:05Первый", "[x] 07:05Второй", "[x] 07:05Третий", "[x] 07:06Позже"}));
        QCOMPARE(frame.AlarmList->ItemIndex(), -1);
        QVERIFY(!frame.EditBtn->isEnabled() && !frame.DeleteBtn->isEnabled());
        QVERIFY(!form.isVisible());
        QVERIFY(w.schedule.checkTimer()->isActive());
        QCOMPARE(w.schedule.checkTimer()->interval(), 2000);

        frame.AlarmList->setChecked(1, false);
        w.schedule.check();
        w.schedule.check();
        QCOMPARE(m_reminders, (QStringList{"07:05Первый", "07:05Третий"}));

        // Ticked again in its minute, the second reminds; unticked after its reminder, it keeps
        // that it was shown: ticked again later in the same minute it stays quiet, and the next
        // due minute it reminds again.
        m_reminders.clear();
        frame.AlarmList->setChecked(1, true);
        w.schedule.check();
        QCOMPARE(m_reminders, QStringList{"07:05Второй"});
        frame.AlarmList->setChecked(1, false);
        w.schedule.check();
        frame.AlarmList->setChecked(1, true);
        w.schedule.check();
        QCOMPARE(m_reminders, QStringList{"07:05Второй"});
        m_reminders.clear();
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 6, 0)));
        w.schedule.check();
        QCOMPARE(m_reminders, QStringList{"07:06Позже"});
        setNow(QDateTime(QDate(2026, 12, 15), QTime(7, 5, 0)));
        w.schedule.check();
        QCOMPARE(m_reminders, (QStringList{"07:06Позже", "07:05Первый", "07:05Второй", "07:05Третий"}));
    }

    // The real timer reminds while the window is hidden.
    void hiddenWindowStillReminds()
    {
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=07:05\nPlaySound=0\n");
        AlarmWindow w(remind());
        TForm1 &form = w.form;
        form.show();
        w.frame.CloseBtn->click();
        QVERIFY(!form.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m_reminders, QStringList{"07:05Чай"}, 3000);
        QVERIFY(w.schedule.checkTimer()->isActive());
    }

    // The checks run on the monotonic clock and the alarms on the local time: a clock set forward
    // or back, a resume from suspend (the process stood still meanwhile) and a change of time zone
    // all move the local time at once, and a reminder that this makes due shows within the 2 s of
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
        AlarmWindow w(remind());
        QTest::qWait(2500); // a check or more on the old time
        QCOMPARE(m_reminders, QStringList{});
        if (asleepMs)
            QThread::msleep(asleepMs);
        base = after.addMSecs(-running.elapsed());
        QElapsedTimer since;
        since.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_reminders, QStringList{"07:05Чай"}, 4000);
        QVERIFY2(since.elapsed() < 2300, qPrintable(QStringLiteral("noticed after %1 ms").arg(since.elapsed())));
    }

    // Add, edit and delete through the editor: selection, ticks, and the file written at once.
    // A screen reader's view of the list: each line a tick box named by its time, message and
    // rule, with its tick, toggled by the reader's action and by Space, the line that has the
    // focus known; an edit renames the line. Qt's own list shows list items, whose changed tick
    // Orca does not say.
    void linesAsAScreenReaderSeesThem()
    {
        writeBytes(alarmsPath(),
                   "[Global Options]\nAlarmCount=2\n"
                   "[Alarm1]\nMessage=Планёрка\nTime=09:30\nPlaySound=0\nRecurring=9\n"
                   "[Alarm2]\nMessage=Врач\nTime=10:40\nPlaySound=1\nRecurring=8\nDate=21.12.2026\n");
        AlarmWindow w(remind());
        TForm1 &form = w.form;
        TFrame3 &frame = w.frame;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(frame.AlarmList);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Будильники"));
        QCOMPARE(list->childCount(), 2);
        QAccessibleInterface *first = list->child(0);
        QVERIFY(first);
        QCOMPARE(list->child(0), first); // known again by the same interface
        QCOMPARE(list->indexOfChild(first), 0);
        QCOMPARE(first->parent(), list);
        QCOMPARE(first->role(), QAccessible::CheckBox);
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("09:30, Планёрка, по будням"));
        QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("10:40, Врач, 21 декабря 2026"));
        QVERIFY(first->state().checkable && first->state().checked);
        QCOMPARE(lines(frame), (QStringList{"[x] 09:30Планёрка", "[x] 10:40Врач"})); // shown as before

        // Ticks: the reader's action, and Space on the line with the focus.
        QAccessibleActionInterface *actions = first->actionInterface();
        QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!frame.AlarmList->Checked(0) && !first->state().checked);
        frame.AlarmList->setFocus(Qt::TabFocusReason);
        frame.AlarmList->setCurrentRow(0);
        QVERIFY(first->state().focused);
        QCOMPARE(list->focusChild(), first);
        QTest::keyClick(frame.AlarmList, Qt::Key_Space);
        QVERIFY(frame.AlarmList->Checked(0) && first->state().checked);
        QVERIFY(!list->child(1)->state().focused);
        const QRect r = first->rect();
        QCOMPARE(list->childAt(r.center().x(), r.center().y()), first);

        // Edited, the line is read anew; deleted, its interface is no more.
        answerEditor([](TSettingsForm &e) { e.MessageEdit->setText(QStringLiteral("Летучка")); });
        frame.AlarmList->setItemIndex(0);
        frame.EditBtn->click();
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("09:30, Летучка, по будням"));
        frame.AlarmList->setItemIndex(0);
        frame.DeleteBtn->click();
        QCOMPARE(list->childCount(), 1);
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("10:40, Врач, 21 декабря 2026"));
        QVERIFY(list->child(1) == nullptr);
    }

    // By keyboard: Return presses the buttons as Space does (the window is no dialog, where Qt's
    // buttons take Return by themselves); Escape closes the window, only hiding it.
    void keyboard()
    {
        AlarmWindow w(remind());
        TForm1 &form = w.form;
        TFrame3 &frame = w.frame;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        answerEditor([](TSettingsForm &e) { e.MessageEdit->setText(QStringLiteral("Обед")); });
        frame.NewBtn->setFocus(Qt::TabFocusReason);
        QTest::keyClick(frame.NewBtn, Qt::Key_Return);
        QCOMPARE(frame.AlarmList->Count(), 1);
        QTest::keyClick(frame.AlarmList, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(frame.AlarmList->Count(), 1);
    }

    void addEditDelete()
    {
        AlarmWindow w(remind());
        TForm1 &form = w.form;
        TFrame3 &frame = w.frame;
        form.show();

        answerEditor([](TSettingsForm &e) {
            e.MessageEdit->setText(QStringLiteral("Обед"));
            e.TimeMaskEdit->setText(QStringLiteral("13:30"));
        });
        frame.NewBtn->click();
        answerEditor([](TSettingsForm &e) {
            e.MessageEdit->setText(QStringLiteral("Спортзал"));
            e.TimeMaskEdit->setText(QStringLiteral("18:00"));
            e.WeeklyRadio->setChecked(true);
            e.WeeklyCombo->setCurrentIndex(2); // Tuesday
        });
        frame.NewBtn->click();
        QCOMPARE(lines(frame), (QStringList{"[x] 13:30Обед", "[x] 18:00Спортзал"}));
        QCOMPARE(frame.AlarmList->ItemIndex(), 1);
        QVERIFY(frame.EditBtn->isEnabled() && frame.DeleteBtn->isEnabled());
        QCOMPARE(frame.AlarmList->Objects(1)->Recurring, quint16(3));
        QVERIFY(readAlarms().contains("AlarmCount=2"));
        QVERIFY(readAlarms().contains("Message=Спортзал"));

        // Cancel adds nothing.
        answerEditor({});
        frame.NewBtn->click();
        QCOMPARE(frame.AlarmList->Count(), 2);

        // An edit keeps the line's place, its tick and the selection.
        frame.AlarmList->setChecked(0, false);
        frame.AlarmList->setItemIndex(0);
        answerEditor([](TSettingsForm &e) {
            QCOMPARE(e.MessageEdit->text(), QStringLiteral("Обед"));
            e.MessageEdit->setText(QStringLiteral("Поздний обед"));
            e.TimeMaskEdit->setText(QStringLiteral("14:15"));
        });
        frame.EditBtn->click();
        QCOMPARE(lines(frame), (QStringList{"[ ] 14:15Поздний обед", "[x] 18:00Спортзал"}));
        QCOMPARE(frame.AlarmList->ItemIndex(), 0);
        QVERIFY(readAlarms().contains("Message=Поздний обед\r\nTime=14:15") || readAlarms().contains("Message=Поздний обед\nTime=14:15"));

        // A time that does not convert: the add adds nothing; the edit keeps the old time and
        // text but has taken the new message, and the error is shown.
        answerEditor([](TSettingsForm &e) { e.TimeMaskEdit->setText(QStringLiteral("25:00")); });
        frame.NewBtn->click();
        QCOMPARE(frame.AlarmList->Count(), 2);
        answerEditor([](TSettingsForm &e) {
            e.MessageEdit->setText(QStringLiteral("Ужин"));
            e.TimeMaskEdit->setText(QStringLiteral("25:00"));
        });
        frame.EditBtn->click();
        QCOMPARE(m_errors, (QStringList{"'25:00' is not a valid time.", "'25:00' is not a valid time."}));
        QCOMPARE(frame.AlarmList->Objects(0)->Message, QStringLiteral("Ужин"));
        QCOMPARE(frame.AlarmList->Objects(0)->Time.hour(), 14);
        QCOMPARE(frame.AlarmList->item(0)->text(), QStringLiteral("14:15Поздний обед"));

        // Delete: no selection afterwards, the buttons off, the file written.
        frame.DeleteBtn->click();
        QCOMPARE(lines(frame), QStringList{"[x] 18:00Спортзал"});
        QCOMPARE(frame.AlarmList->ItemIndex(), -1);
        QVERIFY(!frame.EditBtn->isEnabled() && !frame.DeleteBtn->isEnabled());
        QVERIFY(readAlarms().contains("AlarmCount=1"));
        frame.AlarmList->setItemIndex(0);
        frame.DeleteBtn->click();
        QCOMPARE(frame.AlarmList->Count(), 0);
        QVERIFY(readAlarms().contains("AlarmCount=0"));
    }

    // An alarm added for the current minute reminds at the next check; one edited after its
    // reminder in that minute does not remind again.
    void addedDueNowReminds()
    {
        AlarmWindow w(remind());
        TFrame3 &frame = w.frame;
        answerEditor([](TSettingsForm &e) { e.MessageEdit->setText(QStringLiteral("Сейчас")); });
        frame.NewBtn->click();
        w.schedule.check();
        QCOMPARE(m_reminders, QStringList{"07:05Сейчас"});
        frame.AlarmList->setItemIndex(0);
        answerEditor([](TSettingsForm &e) { e.MessageEdit->setText(QStringLiteral("Снова")); });
        frame.EditBtn->click();
        w.schedule.check();
        QCOMPARE(m_reminders, QStringList{"07:05Сейчас"});
    }

    // Reminders that fell due while the clock was not running are shown at the first check after
    // the start, one box an alarm for its latest due time, then never again; the state file then
    // names that check.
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
        auto form = std::make_unique<AlarmWindow>(remind());
        form->schedule.check();
        QCOMPARE(m_reminders, (QStringList{"07:05Чай\nПропущенное напоминание: сегодня в 07:05",
                                           "07:10Среда\nПропущенное напоминание: 09.12.2026 в 07:10",
                                           "09:00Потом\nПропущенное напоминание: вчера в 09:00"}));
        QCOMPARE(stateMoment(), now);
        setNow(now.addSecs(2));
        form->schedule.check();
        QCOMPARE(m_reminders.size(), 3);
        kill(form);
        setNow(now.addSecs(60));
        form = std::make_unique<AlarmWindow>(remind());
        form->schedule.check();
        QCOMPARE(m_reminders.size(), 3);
        QCOMPARE(m_errors, QStringList{});
    }

    // A state file that cannot say when the clock last ran gives nothing late and no error; the
    // first check writes a good one in its place.
    void badStateFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<fifo>" and "<unreadable>" make such a file
        const QDateTime weekAgo(QDate(2026, 12, 7), QTime(6, 0));
        QTest::newRow("none") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("garbled") << QByteArray("HandledUpTo=yesterday\n");
        QTest::newRow("no key") << QByteArray("2026-12-07T06:00:00.000Z\n");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfeHandledUpTo=\x01", 16);
        QTest::newRow("no zone: which moment is unknown") << QByteArray("HandledUpTo=2026-12-07T06:00:00.000\n");
        QTest::newRow("oversized") << ReminderState::format(weekAgo) + QByteArray(ReminderState::MaxSize, '#');
        QTest::newRow("a pipe") << QByteArray("<fifo>");
        if (::geteuid() != 0) // root reads it all the same
            QTest::newRow("unreadable") << QByteArray("<unreadable>");
    }

    void badStateFile()
    {
        QFETCH(QByteArray, content);
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=07:05\n");
        const QDateTime now(QDate(2026, 12, 14), QTime(8, 0, 0));
        QDir().mkpath(QFileInfo(statePath()).path());
        if (content == "<fifo>") {
            QCOMPARE(::mkfifo(QFile::encodeName(statePath()).constData(), 0600), 0);
        } else if (content == "<unreadable>") {
            writeBytes(statePath(), ReminderState::format(now.addDays(-7)));
            QVERIFY(QFile::setPermissions(statePath(), QFileDevice::WriteOwner));
        } else if (!content.isNull()) {
            writeBytes(statePath(), content);
        }
        setNow(now);
        AlarmWindow w(remind());
        w.schedule.check();
        QCOMPARE(m_reminders, QStringList{});
        QCOMPARE(m_errors, QStringList{});
        QCOMPARE(stateMoment(), now);
    }

    // A state folder that cannot be written: the reminders are shown as ever, and the fault is
    // reported once, not at each write.
    void unwritableStateFolder()
    {
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Чай\nTime=07:05\n[Alarm2]\nMessage=Обед\nTime=07:06\n");
        const QString blocker = m_config.path() + QStringLiteral("/blocked");
        writeBytes(blocker, "a file where the state folder should be");
        qputenv("XDG_STATE_HOME", QFile::encodeName(blocker));
        AlarmWindow w(remind());
        w.schedule.check();
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 6, 0)));
        w.schedule.check();
        answerEditor([](TSettingsForm &e) { e.TimeMaskEdit->setText(QStringLiteral("09:00")); });
        w.frame.NewBtn->click();
        QCOMPARE(m_reminders, (QStringList{"07:05Чай", "07:06Обед"}));
        QCOMPARE(m_errors, QStringList{QStringLiteral("Unable to write to %1/tiktak/reminders: reminders due while the "
                                                      "clock is not running cannot be shown when it starts again.")
                                           .arg(blocker)});
    }

    // A reminder shown, or passed over on a line silenced for this run, then the clock killed
    // with kill -9: started again in the same minute or later, nothing comes back, and the
    // silenced line is ticked again.
    void neverTwiceAfterKill_data()
    {
        QTest::addColumn<bool>("silenced");  // unticked before its minute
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
        auto form = std::make_unique<AlarmWindow>(remind());
        form->schedule.check();
        form->frame.AlarmList->setChecked(0, !silenced);
        setNow(QDateTime(day, QTime(7, 5, 10)));
        form->schedule.check();
        const QStringList shown = silenced ? QStringList{} : QStringList{"07:05Чай"};
        QCOMPARE(m_reminders, shown);
        setNow(killed);
        form->schedule.check();
        kill(form);
        setNow(started);
        form = std::make_unique<AlarmWindow>(remind());
        QVERIFY(form->frame.AlarmList->Checked(0));
        form->schedule.check();
        QCOMPARE(m_reminders, shown);
    }

    // The clock started before its time was set (a machine without a working hardware clock
    // starts in 2000): the state file's moment, still to come, is kept, also over a kill -9; once
    // the time is set, only what fell due after that moment is shown late.
    void stateMomentStillToCome()
    {
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Чай\nTime=07:05\n[Alarm2]\nMessage=Вечер\nTime=20:00\n");
        const QDateTime handled(QDate(2026, 12, 13), QTime(22, 0));
        writeBytes(statePath(), ReminderState::format(handled));
        const QDateTime boot(QDate(2000, 1, 1), QTime(0, 0, 10));
        setNow(boot);
        auto form = std::make_unique<AlarmWindow>(remind());
        form->schedule.check();
        QCOMPARE(stateMoment(), handled);
        kill(form);
        setNow(boot.addSecs(30));
        form = std::make_unique<AlarmWindow>(remind());
        form->schedule.check();
        setNow(boot.addSecs(32));
        form->schedule.check();
        QCOMPARE(m_reminders, QStringList{});
        QCOMPARE(stateMoment(), handled);
        const QDateTime setRight(QDate(2026, 12, 14), QTime(8, 0));
        setNow(setRight);
        form->schedule.check();
        QCOMPARE(m_reminders, QStringList{"07:05Чай\nПропущенное напоминание: сегодня в 07:05"});
        QCOMPARE(stateMoment(), setRight);
        QCOMPARE(m_errors, QStringList{});
    }

    // Monday to Friday and Saturday with Sunday from the file: checked on their days, late over
    // a sleep, and through the editor back into the file with their rules.
    void workdaysAndWeekends()
    {
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Будни\nTime=07:05\nRecurring=9\n"
                    "[Alarm2]\nMessage=Выходные\nTime=07:05\nRecurring=10\n");
        AlarmWindow w(remind());
        TFrame3 &frame = w.frame;
        w.schedule.check(); // Monday 07:05:10
        QCOMPARE(m_reminders, QStringList{"07:05Будни"});

        frame.AlarmList->setItemIndex(1);
        QString entry;
        answerEditor([&entry](TSettingsForm &e) {
            entry = e.WeeklyRadio->isChecked() ? e.WeeklyCombo->currentText() : QStringLiteral("not weekly");
            e.MessageEdit->setText(QStringLiteral("Отдых"));
        });
        frame.EditBtn->click();
        QCOMPARE(entry, QStringLiteral("По выходным"));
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
        w.schedule.check();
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

    // A reminder put off from its box comes again once when its time comes, with its sound and a
    // line saying when it was put off, and can be put off again; the state file keeps it from the
    // moment it is put off to the moment it comes. Put off, then the clock killed and started
    // again after its time: it comes once, late. Deleting its alarm drops it; editing it does not,
    // also over a restart.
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
        QList<Reminder::Source> &sources = m_sources;
        QList<bool> &sounds = m_sounds;
        const QDate day(2026, 12, 14);
        const auto at = [&](int h, int m, int s) {
            const QDateTime t(day, QTime(h, m, s));
            setNow(t);
            return t;
        };
        at(7, 5, 10);
        auto form = std::make_unique<AlarmWindow>(remind());
        TFrame3 *frame = &form->frame;
        form->schedule.check();
        QCOMPARE(m_reminders, QStringList{"07:05Чай"});
        at(7, 5, 20);
        form->schedule.snooze(sources.last(), 5);
        QCOMPARE(ReminderState(statePath()).readContent().snoozed.size(), 1);
        QCOMPARE(ReminderState(statePath()).readContent().snoozed.first().due, QDateTime(day, QTime(7, 10, 20)));

        QStringList expected{"07:05Чай"};
        if (then == u"kill") {
            kill(form);
            at(7, 30, 0);
            form = std::make_unique<AlarmWindow>(remind());
            form->schedule.check();
            expected << "07:05Чай\nОтложено в 07:05\nПропущенное напоминание: сегодня в 07:10";
            QCOMPARE(m_reminders, expected);
            QVERIFY(ReminderState(statePath()).readContent().snoozed.isEmpty());
            kill(form);
            at(7, 31, 0);
            form = std::make_unique<AlarmWindow>(remind());
            form->schedule.check();
            QCOMPARE(m_reminders, expected);
            return;
        }
        const bool comes = !then.endsWith(u"delete");
        if (then.startsWith(u"edit")) {
            frame->AlarmList->setItemIndex(0);
            answerEditor([](TSettingsForm &e) { e.MessageEdit->setText(QStringLiteral("Чай с лимоном")); });
            frame->EditBtn->click();
            QCOMPARE(fileTexts(), (QStringList{"07:05Чай с лимоном", "09:00Другой"}));
        }
        if (then.contains(u"restart")) {
            form.reset();
            form = std::make_unique<AlarmWindow>(remind());
            frame = &form->frame;
        }
        if (then.endsWith(u"delete")) {
            frame->AlarmList->setItemIndex(0);
            frame->DeleteBtn->click();
            QVERIFY(ReminderState(statePath()).readContent().snoozed.isEmpty());
        }
        for (int s : {8, 10}) {
            at(7, 10, s);
            form->schedule.check();
        }
        QCOMPARE(m_reminders, expected);
        at(7, 10, 22);
        form->schedule.check();
        if (!comes) {
            QCOMPARE(m_reminders, expected);
            return;
        }
        // As it was put off, with its sound; the alarm's new text is for its next due minute.
        expected << "07:05Чай\nОтложено в 07:05";
        QCOMPARE(m_reminders, expected);
        QCOMPARE(sounds.last(), true);
        QCOMPARE(sources.last().text, QStringLiteral("07:05Чай"));
        QVERIFY(ReminderState(statePath()).readContent().snoozed.isEmpty());
        at(7, 10, 24);
        form->schedule.check();
        QCOMPARE(m_reminders.size(), expected.size());
        // Again.
        form->schedule.snooze(sources.last(), 10);
        at(7, 20, 24);
        form->schedule.check();
        expected << "07:05Чай\nОтложено в 07:10";
        QCOMPARE(m_reminders, expected);
        QCOMPARE(m_errors, QStringList{});
    }

    // What was put off follows the alarm it came from: an alarm gone from the file (another writer
    // or a hand edit, with the clock running or off) takes it along as a deletion in the list
    // does; an unticked line silences it; of two identical alarms each keeps its own, over a
    // restart too.
    void snoozedFollowsItsAlarm_data()
    {
        QTest::addColumn<int>("from");      // the line it was put off from
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("comesFrom"); // the line of the alarm it comes again from; -1: never
        QTest::newRow("comes again") << 0 << "" << 0;
        QTest::newRow("its alarm removed from the file, clock running") << 0 << "edit file" << -1;
        QTest::newRow("its alarm removed from the file, clock off") << 0 << "kill edit file restart" << -1;
        QTest::newRow("another alarm removed from the file, clock off") << 2 << "kill edit file restart" << 1;
        QTest::newRow("its line unticked") << 0 << "untick 0" << -1;
        QTest::newRow("another line unticked") << 0 << "untick 2" << 0;
        QTest::newRow("two alike: from the second, restarted") << 1 << "kill restart" << 1;
        QTest::newRow("two alike: from the second, restarted, the second deleted") << 1 << "kill restart delete 1" << -1;
        QTest::newRow("two alike: from the second, restarted, the first deleted") << 1 << "kill restart delete 0" << 0;
    }

    void snoozedFollowsItsAlarm()
    {
        QFETCH(int, from);
        QFETCH(QString, then);
        QFETCH(int, comesFrom);
        const QByteArray alarms = "[Global Options]\nAlarmCount=3\n"
                                  "[Alarm1]\nMessage=Чай\nTime=07:05\nPlaySound=0\n"
                                  "[Alarm2]\nMessage=Чай\nTime=07:05\nPlaySound=0\n"
                                  "[Alarm3]\nMessage=Обед\nTime=07:05\nPlaySound=0\n";
        writeAlarms(alarms);
        QList<Reminder::Source> &sources = m_sources;
        const QDate day(2026, 12, 14);
        setNow(QDateTime(day, QTime(7, 5, 10)));
        auto form = std::make_unique<AlarmWindow>(remind());
        form->schedule.check();
        QCOMPARE(m_reminders, (QStringList{"07:05Чай", "07:05Чай", "07:05Обед"}));
        QCOMPARE(sources[from].alarm, form->frame.AlarmList->Objects(from)->Id);
        setNow(QDateTime(day, QTime(7, 5, 20)));
        form->schedule.snooze(sources[from], 5);
        const QString text = sources[from].text;
        m_reminders.clear();
        sources.clear();

        const QStringList steps = then.split(u' ', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString &step = steps[i];
            if (step == u"kill") {
                kill(form);
            } else if (step == u"restart") {
                setNow(QDateTime(day, QTime(7, 6, 0)));
                form = std::make_unique<AlarmWindow>(remind());
                form->schedule.check();
            } else if (step == u"edit" && steps.value(++i) == u"file") {
                // Another writer leaves only the third line: the two alike go.
                writeAlarmsBy(true, "[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Обед\nTime=07:05\nPlaySound=0\n");
                if (form) {
                    QTRY_COMPARE_WITH_TIMEOUT(form->frame.AlarmList->Count(), 1, 3000);
                }
                comesFrom = comesFrom < 0 ? -1 : 0;
            } else if (step == u"untick") {
                form->frame.AlarmList->setChecked(steps.value(++i).toInt(), false);
            } else if (step == u"delete") {
                const int line = steps.value(++i).toInt();
                form->frame.AlarmList->setItemIndex(line);
                form->frame.DeleteBtn->click();
                if (comesFrom > line)
                    --comesFrom;
            }
        }
        TFrame3 *frame = &form->frame;
        setNow(QDateTime(day, QTime(7, 10, 22)));
        form->schedule.check();
        if (comesFrom < 0) {
            QCOMPARE(m_reminders, QStringList{});
            QVERIFY(ReminderState(statePath()).readContent().snoozed.isEmpty());
        } else {
            QCOMPARE(m_reminders, QStringList{text + QStringLiteral("\nОтложено в 07:05")});
            QCOMPARE(sources.last().alarm, frame->AlarmList->Objects(comesFrom)->Id);
        }
        // Nothing of it comes after a restart either.
        kill(form);
        setNow(QDateTime(day, QTime(7, 30, 0)));
        form = std::make_unique<AlarmWindow>(remind());
        form->schedule.check();
        QCOMPARE(m_reminders.size(), comesFrom < 0 ? 0 : 1);
        QCOMPARE(m_errors, QStringList{});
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
        QList<Reminder::Source> &sources = m_sources;
        // A wall clock and a real clock of the test's own, moved apart.
        QDateTime wall(QDate(2026, 12, 14), QTime(7, 5, 10));
        qint64 real = 1000000;
        const auto install = [&] {
            TimeSource::set([&wall] { return wall; });
            TimeSource::setElapsed([&real] { return real; });
        };
        install();
        auto form = std::make_unique<AlarmWindow>(remind());
        form->schedule.check();
        QCOMPARE(m_reminders, QStringList{"07:05Чай"});
        form->schedule.snooze(sources.last(), 5);
        m_reminders.clear();
        wall = wall.addSecs(wallBy);
        form->schedule.check();
        // The real clock goes on in steps of the checks, the wall clock with it.
        for (qint64 s = 0; s < passed; s += 2) {
            real += 2000;
            wall = wall.addSecs(2);
            if (restart && s + 2 >= passed / 2 && form) {
                kill(form);
                real = 5; // a new boot: another zero
                form = std::make_unique<AlarmWindow>(remind());
            }
            form->schedule.check();
        }
        QCOMPARE(m_reminders.size(), comes ? 1 : 0);
        if (comes)
            QCOMPARE(m_reminders.first(), QStringLiteral("07:05Чай\nОтложено в 07:05"));
        QCOMPARE(m_errors, QStringList{});
        form.reset();
        TimeSource::set({});
    }

    // An alarm added after its time today is not due late, in this run nor, after kill -9, in
    // the next: the alarm file's write keeps the moment of the latest check.
    void addedAfterItsTime()
    {
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 0, 0)));
        auto form = std::make_unique<AlarmWindow>(remind());
        form->schedule.check();
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 10, 0)));
        form->schedule.check();
        answerEditor([](TSettingsForm &e) {
            e.MessageEdit->setText(QStringLiteral("Чай"));
            e.TimeMaskEdit->setText(QStringLiteral("07:05"));
        });
        form->frame.NewBtn->click();
        QCOMPARE(fileTexts(), QStringList{"07:05Чай"});
        form->schedule.check();
        kill(form);
        setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 20, 0)));
        form = std::make_unique<AlarmWindow>(remind());
        form->schedule.check();
        QCOMPARE(m_reminders, QStringList{});
    }

    // The state file is written after the first check, when a reminder is shown, and at exit;
    // not by the checks in between.
    void stateWrittenOnlyWhenNeeded()
    {
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=07:05\n");
        const QDate day(2026, 12, 14);
        setNow(QDateTime(day, QTime(7, 4, 50)));
        {
            AlarmWindow w(remind());
            QVERIFY(!QFile::exists(statePath()));
            w.schedule.check();
            const IniFile::Stamp first = IniFile::stampOf(statePath());
            QVERIFY(first.exists);
            QCOMPARE(stateMoment(), QDateTime(day, QTime(7, 4, 50)));
            for (int s : {52, 54, 56, 58}) {
                setNow(QDateTime(day, QTime(7, 4, s)));
                w.schedule.check();
            }
            QVERIFY(IniFile::stampOf(statePath()) == first);
            setNow(QDateTime(day, QTime(7, 5, 0)));
            w.schedule.check();
            QCOMPARE(m_reminders, QStringList{"07:05Чай"});
            QCOMPARE(stateMoment(), QDateTime(day, QTime(7, 5, 0)));
            setNow(QDateTime(day, QTime(7, 5, 2)));
            w.schedule.check();
            QCOMPARE(stateMoment(), QDateTime(day, QTime(7, 5, 0)));
        }
        QCOMPARE(stateMoment(), QDateTime(day, QTime(7, 5, 2)));
    }

    // An unticked line over its due minute is not shown late when ticked again; a ticked one
    // beside it is.
    void untickedNotShownLate()
    {
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Отмечен\nTime=07:05\n[Alarm2]\nMessage=Снят\nTime=07:05\n");
        const QDate day(2026, 12, 14);
        setNow(QDateTime(day, QTime(7, 3, 0)));
        AlarmWindow w(remind());
        TFrame3 &frame = w.frame;
        w.schedule.check();
        frame.AlarmList->setChecked(1, false);
        setNow(QDateTime(day, QTime(7, 4, 0)));
        w.schedule.check();
        setNow(QDateTime(day, QTime(7, 31, 0)));
        w.schedule.check();
        frame.AlarmList->setChecked(1, true);
        setNow(QDateTime(day, QTime(7, 31, 2)));
        w.schedule.check();
        QCOMPARE(m_reminders, QStringList{"07:05Отмечен\nПропущенное напоминание: сегодня в 07:05"});
    }

    // Closing only hides. The exit leaves alone a file that holds every change already (ticks
    // are never saved), even one that lacks keys a writing pass would add.
    void closeHidesAndExitWritesOnlyChanges()
    {
        const QByteArray text = "[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Раз\nTime=09:00\n";
        writeAlarms(text);
        {
            AlarmWindow w(remind());
        TForm1 &form = w.form;
            form.show();
            QVERIFY(!form.close());
            QVERIFY(!form.isVisible());
            w.frame.AlarmList->setChecked(0, false);
        }
        QCOMPARE(readAlarms(), text);
    }

    void followsTheFile_data()
    {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("written in place") << false;
        QTest::newRow("replaced by a rename") << true;
    }

    // Another writer changes the file while the clock runs: a new alarm appears and reminds in
    // its minute, a removed one goes and no longer reminds, and the lines it still holds keep
    // their tick, their reminder's state and the selection. What the clock adds afterwards joins
    // what the other writer wrote, and the exit then has nothing to add.
    void followsTheFile()
    {
        QFETCH(bool, byRename);
        writeAlarms("[Global Options]\nAlarmCount=3\n"
                    "[Alarm1]\nMessage=Первый\nTime=07:05\nPlaySound=0\n"
                    "[Alarm2]\nMessage=Второй\nTime=07:06\nPlaySound=0\n"
                    "[Alarm3]\nMessage=Третий\nTime=07:06\nPlaySound=0\n");
        QByteArray atExit;
        {
            AlarmWindow w(remind());
            TFrame3 &frame = w.frame;
            frame.AlarmList->setChecked(2, false);
            frame.AlarmList->setItemIndex(2);
            w.schedule.check();
            QCOMPARE(m_reminders, QStringList{"07:05Первый"});

            writeAlarmsBy(byRename, "[Global Options]\nAlarmCount=3\n"
                                    "[Alarm1]\nMessage=Первый\nTime=07:05\nPlaySound=0\n"
                                    "[Alarm2]\nMessage=Третий\nTime=07:06\nPlaySound=0\n"
                                    "[Alarm3]\nMessage=Новый\nTime=07:06\nPlaySound=0\n");
            QTRY_COMPARE_WITH_TIMEOUT(lines(frame), (QStringList{"[x] 07:05Первый", "[ ] 07:06Третий", "[x] 07:06Новый"}), 3000);
            QCOMPARE(frame.AlarmList->ItemIndex(), 1);
            w.schedule.check(); // still 07:05: the first was shown this minute
            setNow(QDateTime(QDate(2026, 12, 14), QTime(7, 6, 0)));
            w.schedule.check();
            QCOMPARE(m_reminders, (QStringList{"07:05Первый", "07:06Новый"}));

            answerEditor([](TSettingsForm &e) {
                e.MessageEdit->setText(QStringLiteral("Пятый"));
                e.TimeMaskEdit->setText(QStringLiteral("09:00"));
            });
            frame.NewBtn->click();
            QCOMPARE(fileTexts(), (QStringList{"07:05Первый", "07:06Третий", "07:06Новый", "09:00Пятый"}));

            // The clock's own write replaced the file: a write in place to the new one is seen too.
            atExit = readAlarms().replace("Message=Новый", "Message=Новый 2");
            writeAlarmsBy(false, atExit);
            QTRY_COMPARE_WITH_TIMEOUT(lines(frame).at(2), QStringLiteral("[x] 07:06Новый 2"), 3000);
        }
        QCOMPARE(readAlarms(), atExit);
        QCOMPARE(m_errors, QStringList{});
    }

    void fileChangedWhileEditing_data()
    {
        QTest::addColumn<bool>("removedOnDisk");
        QTest::newRow("the edited alarm still on disk") << false;
        QTest::newRow("the edited alarm removed on disk") << true;
    }

    // The file read again waits while the editor is open; the edit is then made on the list as
    // the file holds it, and an alarm removed on disk meanwhile comes back edited, not lost.
    void fileChangedWhileEditing()
    {
        QFETCH(bool, removedOnDisk);
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Первый\nTime=07:00\n[Alarm2]\nMessage=Второй\nTime=08:00\n");
        AlarmWindow w(remind());
        TFrame3 &frame = w.frame;
        frame.AlarmList->setItemIndex(1);
        const QByteArray onDisk = removedOnDisk
            ? QByteArray("[Global Options]\nAlarmCount=2\n"
                         "[Alarm1]\nMessage=Первый\nTime=07:00\n[Alarm2]\nMessage=Третий\nTime=10:00\n")
            : QByteArray("[Global Options]\nAlarmCount=3\n[Alarm1]\nMessage=Первый\nTime=07:00\n"
                         "[Alarm2]\nMessage=Второй\nTime=08:00\n[Alarm3]\nMessage=Третий\nTime=10:00\n");
        answerEditor([&](TSettingsForm &e) {
            writeAlarmsBy(true, onDisk);
            QTest::qWait(800);
            QCOMPARE(lines(frame), (QStringList{"[x] 07:00Первый", "[x] 08:00Второй"}));
            e.MessageEdit->setText(QStringLiteral("Второй поздно"));
            e.TimeMaskEdit->setText(QStringLiteral("08:30"));
        });
        frame.EditBtn->click();
        const QStringList expected = removedOnDisk
            ? QStringList{"07:00Первый", "10:00Третий", "08:30Второй поздно"}
            : QStringList{"07:00Первый", "08:30Второй поздно", "10:00Третий"};
        QStringList shown;
        for (const QString &text : expected)
            shown << QStringLiteral("[x] ") + text;
        QCOMPARE(lines(frame), shown);
        QCOMPARE(frame.AlarmList->item(frame.AlarmList->ItemIndex())->text(), QStringLiteral("08:30Второй поздно"));
        QCOMPARE(fileTexts(), expected);
    }

    // A file read again with an alarm that does not read is handled as at start: its fault shown
    // once, however often the file is read again while it is there, and its keys kept.
    void unreadableAlarmReportedOnce()
    {
        const QByteArray bad = "[Alarm2]\nMessage=Плохой\nTime=25:61\n";
        writeAlarms("[Global Options]\nAlarmCount=2\n[Alarm1]\nMessage=Первый\nTime=07:00\n" + bad);
        AlarmWindow w(remind());
        TFrame3 &frame = w.frame;
        QCOMPARE(m_errors, QStringList{"Alarm2: '25:61' is not a valid time."});
        writeAlarmsBy(true, "[Global Options]\nAlarmCount=3\n[Alarm1]\nMessage=Первый\nTime=07:00\n" + bad
                                + "[Alarm3]\nMessage=Третий\nTime=10:00\n");
        QTRY_COMPARE_WITH_TIMEOUT(lines(frame), (QStringList{"[x] 07:00Первый", "[x] 10:00Третий"}), 3000);
        answerEditor([](TSettingsForm &e) { e.TimeMaskEdit->setText(QStringLiteral("11:00")); });
        frame.NewBtn->click();
        QCOMPARE(m_errors, QStringList{"Alarm2: '25:61' is not a valid time."});
        QVERIFY(readAlarms().contains("Message=Плохой"));
        QVERIFY(readAlarms().contains("Time=25:61"));
        QCOMPARE(lines(frame).size(), 3);
    }
};

QTEST_MAIN(TestAlarmList)
#include "tst_alarmlist.moc"
