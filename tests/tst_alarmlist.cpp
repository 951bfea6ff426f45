// The alarm list window offscreen, over its schedule: the lines and their ticks mirroring the
// records, add/edit/delete through the real editor, the buttons following the selection, the
// keyboard and a screen reader's view, and the lines following the file when another writer
// changes it. The schedule's own rules are tested without a window in tst_alarmschedule.
#include "alarms/ReminderBox.h"
#include "alarms/U_alarm.h"
#include "alarms/U_frame_main.h"
#include "alarms/U_settings.h"
#include "AccessibleSpy.h"
#include "AlarmWindow.h"
#include "controls/DropDownList.h"
#include "controls/ErrorBox.h"
#include "controls/MaskEdit.h"
#include "platform/SecondTimer.h"
#include "platform/TimeSource.h"
#include "schedule/AlarmFile.h"
#include "schedule/AlarmSchedule.h"
#include "schedule/Reminder.h"
#include "schedule/ReminderState.h"
#include "schedule/TAlarm.h"
#include "TestKit.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {


// Answers the next modal editor with `fill` and OK (unless fill closed it), or with Cancel when
// fill is empty.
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
        if (editor->isVisible())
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

    // Read at creation, every line ticked and none selected; the window need never be shown.
    // The lines follow the schedule's records and whether each is on; a tick turns its alarm on
    // or off, and the checks skip only the alarms whose lines are unticked.
    void linesMirrorTheSchedule()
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

        frame.AlarmList->setChecked(1, false);
        QVERIFY(!w.schedule.isOn(1) && w.schedule.isOn(0) && w.schedule.isOn(2));
        w.schedule.check();
        QCOMPARE(m_reminders, (QStringList{"07:05Первый", "07:05Третий"}));
        w.schedule.setOn(3, false);
        w.schedule.setOn(1, true);
        QCOMPARE(lines(frame), (QStringList{"[x] 07:05Первый", "[x] 07:05Второй", "[x] 07:05Третий", "[ ] 07:06Позже"}));

        // A record added or removed elsewhere than in the window: the lines follow; as after a
        // delete, no line is selected.
        frame.AlarmList->setItemIndex(2);
        TAlarm other = w.schedule.alarm(0);
        other.Id = TAlarm().Id;
        other.Message = QStringLiteral("Пятый");
        w.schedule.add(other);
        w.schedule.remove(0);
        QCOMPARE(lines(frame), (QStringList{"[x] 07:05Второй", "[x] 07:05Третий", "[ ] 07:06Позже", "[x] 07:05Пятый"}));
        QCOMPARE(frame.AlarmList->ItemIndex(), -1);
        for (int i = 0; i < w.schedule.count(); ++i)
            QCOMPARE(frame.AlarmList->Objects(i)->Id, w.schedule.alarm(i).Id);
    }

    // As the program wires them: a reminder the schedule finds due opens its box, and the box's
    // snooze button puts it off in the schedule, under the alarm it came from.
    void reminderBoxPutsOffInTheSchedule()
    {
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Чай\nTime=07:05\nPlaySound=0\n");
        AlarmWindow w({}, false);
        ReminderBox::follow(w.schedule);
        w.schedule.check();
        QPointer<QMessageBox> box;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *b = qobject_cast<QMessageBox *>(widget); b && b->isVisible() && b->text() == u"07:05Чай")
                box = b;
        }
        QVERIFY(box);
        QAbstractButton *snooze = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            if (b->text().startsWith(QStringLiteral("&Отложить на ")))
                snooze = b;
        }
        QVERIFY(snooze);
        QVERIFY(w.schedule.snoozed().entries().isEmpty());
        snooze->click();
        QTRY_VERIFY(box.isNull());
        const QList<ReminderState::Snoozed> &put = w.schedule.snoozed().entries();
        QCOMPARE(put.size(), 1);
        QCOMPARE(put.first().alarm, w.schedule.alarm(0).Id);
        QCOMPARE(put.first().alarmKey, w.schedule.keyOf(0));
        QCOMPARE(put.first().due, QDateTime(QDate(2026, 12, 14), QTime(7, 5, 10)).toUTC().addSecs(60 * ReminderBox::snoozeMinutes()));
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
        // The window names the list, once: the list itself has no name of its own to repeat.
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Будильники"));
        QCOMPARE(list->text(QAccessible::Name), QString());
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
        answerQuestion(QStringLiteral("Удалить"));
        frame.DeleteBtn->click();
        QCOMPARE(list->childCount(), 1);
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("10:40, Врач, 21 декабря 2026"));
        QVERIFY(list->child(1) == nullptr);
    }

    // After OK in the editor the focus is on the alarm's line, selected, and that line is what a
    // screen reader is told has the focus (it named the new line while the focus was on the
    // button, which Space then pressed); Cancel leaves the focus on the button. A delete asks
    // first, naming the alarm; confirmed, the focus is on the list and the screen reader is told
    // which alarm went, and, the list left empty, that it is.
    void focusAfterTheCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("alarms");       // in the list before
        QTest::addColumn<QString>("focus");    // afterwards: "list" or the button's name
        QTest::addColumn<int>("line");         // the selected line afterwards
        QTest::addColumn<QString>("told");     // the last object told as focused
        QTest::addColumn<QString>("question"); // asked before a delete
        QTest::addColumn<QStringList>("said");
        const QString doctor = QStringLiteral("10:40, Врач, 21 декабря 2026");
        const QString asked = QStringLiteral("Удалить будильник «%1»?").arg(doctor);
        QTest::newRow("add") << "add" << 2 << "list" << 2 << "13:30, Обед, ежедневно" << "" << QStringList{};
        QTest::newRow("edit") << "edit" << 2 << "list" << 1 << "11:00, Врач, 21 декабря 2026" << "" << QStringList{};
        QTest::newRow("add, cancelled") << "add, cancelled" << 2 << "Добавить будильник" << 1 << "" << ""
                                        << QStringList{};
        QTest::newRow("delete") << "delete" << 2 << "list" << -1 << "" << asked
                                << QStringList{"Будильник удалён: " + doctor};
        QTest::newRow("delete, cancelled") << "delete, cancelled" << 2 << "Удалить будильник" << 1 << "" << asked
                                           << QStringList{};
        QTest::newRow("delete the last") << "delete" << 1 << "list" << -1 << "" << asked
                                         << QStringList{"Будильник удалён: " + doctor, "Будильников нет"};
    }

    void focusAfterTheCommand()
    {
        QFETCH(QString, command);
        QFETCH(int, alarms);
        QFETCH(QString, focus);
        QFETCH(QString, told);
        QFETCH(QString, question);
        QByteArray file = "[Global Options]\nAlarmCount=" + QByteArray::number(alarms) + "\n";
        if (alarms == 2)
            file += "[Alarm1]\nMessage=Планёрка\nTime=09:30\nPlaySound=0\nRecurring=9\n";
        file += "[Alarm" + QByteArray::number(alarms) + "]\nMessage=Врач\nTime=10:40\nPlaySound=1\nRecurring=8\nDate=21.12.2026\n";
        writeBytes(alarmsPath(), file);
        AlarmWindow w(remind());
        TFrame3 &frame = w.frame;
        w.form.show();
        QApplication::setActiveWindow(&w.form);
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        frame.AlarmList->setItemIndex(alarms - 1);
        QPushButton *button = command.startsWith(u"add") ? frame.NewBtn
                            : command.startsWith(u"edit")  ? frame.EditBtn
                                                           : frame.DeleteBtn;
        button->setFocus(Qt::TabFocusReason);
        AccessibleSpy spy;
        QString asked;
        if (command == u"add")
            answerEditor([](TSettingsForm &e) {
                e.MessageEdit->setText(QStringLiteral("Обед"));
                e.TimeMaskEdit->setText(QStringLiteral("13:30"));
            });
        else if (command == u"edit")
            answerEditor([](TSettingsForm &e) { e.TimeMaskEdit->setText(QStringLiteral("11:00")); });
        else if (command == u"add, cancelled")
            answerEditor({});
        else
            answerQuestion(command == u"delete" ? QStringLiteral("Удалить") : QStringLiteral("Отмена"), &asked);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(asked, question);
        // The window manager gives the list's window the focus back once the box is gone.
        QApplication::setActiveWindow(&w.form);
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QWidget *expected = focus == u"list" ? static_cast<QWidget *>(frame.AlarmList) : button;
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        QTEST(frame.AlarmList->ItemIndex(), "line");
        if (!told.isEmpty()) {
            QTRY_VERIFY(!spy.focused().isEmpty());
            QTRY_COMPARE(spy.focused().last(), told);
            QAccessibleInterface *list = QAccessible::queryAccessibleInterface(frame.AlarmList);
            QVERIFY(list->focusChild() && list->focusChild()->state().focused);
            QCOMPARE(list->focusChild()->text(QAccessible::Name), told);
        }
        QTest::qWait(20); // what the list's focus tells comes from the event loop
        QTEST(spy.said(), "said");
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

        // A time that does not convert: OK is refused aloud and the editor stays open with the
        // focus on the time; cancelled then, it adds and changes nothing.
        {
            AccessibleSpy spy;
            bool stayed = false;
            QTimer::singleShot(0, [&stayed] {
                auto *e = qobject_cast<TSettingsForm *>(QApplication::activeModalWidget());
                QVERIFY(e);
                e->MessageEdit->setText(QStringLiteral("Ужин"));
                e->TimeMaskEdit->setText(QStringLiteral("25:00"));
                e->OkBtn->click();
                stayed = e->isVisible() && e->focusWidget() == e->TimeMaskEdit;
                e->reject();
            });
            frame.EditBtn->click();
            QVERIFY(stayed);
            QCOMPARE(spy.said(), QStringList{"Неверное время «25:00». Часы до 23, минуты до 59"});
        }
        QCOMPARE(m_errors, QStringList{});
        QCOMPARE(lines(frame), (QStringList{"[ ] 14:15Поздний обед", "[x] 18:00Спортзал"}));

        // Delete: no selection afterwards, the buttons off, the file written.
        answerQuestion(QStringLiteral("Удалить"));
        frame.DeleteBtn->click();
        QCOMPARE(lines(frame), QStringList{"[x] 18:00Спортзал"});
        QCOMPARE(frame.AlarmList->ItemIndex(), -1);
        QVERIFY(!frame.EditBtn->isEnabled() && !frame.DeleteBtn->isEnabled());
        QVERIFY(readAlarms().contains("AlarmCount=1"));
        frame.AlarmList->setItemIndex(0);
        answerQuestion(QStringLiteral("Удалить"));
        frame.DeleteBtn->click();
        QCOMPARE(frame.AlarmList->Count(), 0);
        QVERIFY(readAlarms().contains("AlarmCount=0"));
    }

    // Monday to Friday and Saturday with Sunday from the file: the editor shows the rule as a
    // choice of its weekday list, and the edit puts it back into the file with the rule kept.
    void badTimeKeepsTheEditorOpen_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("badTime");
        QTest::addColumn<QString>("said");
        const QList<QPair<QString, QString>> bad = {
            {"25:99", "Неверное время «25:99». Часы до 23, минуты до 59"},
            {"  :  ", "Время не задано"},
        };
        for (bool adding : {true, false}) {
            for (const auto &[time, said] : bad)
                QTest::newRow(qPrintable(QStringLiteral("%1, '%2'").arg(adding ? "add" : "edit", time))) << adding << time << said;
        }
    }

    // OK with a time that cannot be read applies nothing: the editor stays open with all that was
    // typed, the focus on the time, and the screen reader is told why; mended, the same OK
    // applies it all.
    void badTimeKeepsTheEditorOpen()
    {
        QFETCH(bool, adding);
        QFETCH(QString, badTime);
        QFETCH(QString, said);
        AccessibleSpy spy;
        writeAlarms("[Global Options]\nAlarmCount=1\n[Alarm1]\nMessage=Обед\nTime=13:30\nPlaySound=1\n");
        AlarmWindow w(remind());
        TFrame3 &frame = w.frame;
        w.form.show();
        QTRY_COMPARE(lines(frame), QStringList{"[x] 13:30Обед"});
        const QByteArray before = readAlarms();
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            auto *editor = qobject_cast<TSettingsForm *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            editor->MessageEdit->setText(QStringLiteral("Ужин"));
            editor->TimeMaskEdit->setText(badTime);
            editor->OkBtn->click();
            stayed = editor->isVisible() && editor->focusWidget() == editor->TimeMaskEdit;
            QCOMPARE(m_errors, QStringList{});
            QCOMPARE(spy.said(), QStringList{said});
            QCOMPARE(lines(frame), QStringList{"[x] 13:30Обед"});
            QCOMPARE(readAlarms(), before);
            QCOMPARE(editor->MessageEdit->text(), QStringLiteral("Ужин"));
            QCOMPARE(editor->TimeMaskEdit->Text(), badTime);
            editor->TimeMaskEdit->setText(QStringLiteral("19:30"));
            editor->OkBtn->click();
        });
        if (!adding)
            frame.AlarmList->setItemIndex(0);
        (adding ? frame.NewBtn : frame.EditBtn)->click();
        QVERIFY(stayed);
        const QStringList after = adding ? QStringList{"[x] 13:30Обед", "[x] 19:30Ужин"} : QStringList{"[x] 19:30Ужин"};
        QCOMPARE(lines(frame), after);
        QVERIFY(readAlarms().contains("Message=Ужин"));
    }

    void editorKeepsWorkdaysAndWeekends()
    {
        writeAlarms("[Global Options]\nAlarmCount=2\n"
                    "[Alarm1]\nMessage=Будни\nTime=07:05\nRecurring=9\n"
                    "[Alarm2]\nMessage=Выходные\nTime=07:05\nRecurring=10\n");
        AlarmWindow w(remind());
        TFrame3 &frame = w.frame;
        QStringList entries;
        for (int line : {0, 1}) {
            frame.AlarmList->setItemIndex(line);
            answerEditor([&entries, line](TSettingsForm &e) {
                entries << (e.WeeklyRadio->isChecked() ? e.WeeklyCombo->currentText() : QStringLiteral("not weekly"));
                if (line == 1)
                    e.MessageEdit->setText(QStringLiteral("Отдых"));
            });
            frame.EditBtn->click();
        }
        QCOMPARE(entries, (QStringList{"По будням", "По выходным"}));
        QList<int> rules;
        AlarmFile(alarmsPath()).read([&](TAlarm *alarm) {
            rules << alarm->Recurring;
            delete alarm;
        });
        QCOMPARE(rules, (QList<int>{9, 10}));
        QCOMPARE(fileTexts(), (QStringList{"07:05Будни", "07:05Отдых"}));
        QCOMPARE(lines(frame), (QStringList{"[x] 07:05Будни", "[x] 07:05Отдых"}));
        QCOMPARE(m_errors, QStringList{});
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

};

QTEST_MAIN(TestAlarmList)
#include "tst_alarmlist.moc"
