// Every window the clock opens as a screen reader finds it: each a window, dialog or alert, never
// a filler; every name and description of its tree told once (no description repeating the name),
// without the spaces that lay a caption out, and nothing of Windows 2000; the menu's switches tick
// boxes whether ticked or not; the dial's time static text with its place, as the readout's is.
#include "alarms/ReminderBox.h"
#include "alarms/U_alarm.h"
#include "alarms/U_settings.h"
#include "clock/U_clock.h"
#include "controls/MarginMenu.h"
#include "controls/PaintBox.h"
#include "dialogs/U_Nastr.h"
#include "dialogs/Unit2.h"
#include "platform/TimeSource.h"
#include "RecordingPlayer.h"
#include "schedule/AlarmSchedule.h"
#include "schedule/Reminder.h"
#include "schedule/TAlarm.h"
#include "settings/ClockSettings.h"
#include "TestKit.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Written out by initTestCase, so that the list window has rows to examine. Only the second alarm
// carries a date.
constexpr char Alarms[] = "[Global Options]\nAlarmCount=2\n"
                          "[Alarm1]\nMessage=Планёрка\nTime=09:30\nPlaySound=0\nRecurring=9\n"
                          "[Alarm2]\nMessage=Зубной врач\nTime=10:40\nPlaySound=1\nRecurring=8\nDate=21.12.2026\n";

// Labels a node in the failure text as class, name and role number. A node with no QObject behind
// it gets "-" for its class.
QString describe(QAccessibleInterface *node)
{
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(node->object() ? QLatin1String(node->object()->metaObject()->className()) : QLatin1String("-"),
             node->text(QAccessible::Name))
        .arg(int(node->role()));
}

// What a screen reader would say wrongly of the tree under `node`, one line each.
void faults(QAccessibleInterface *node, QStringList &found, int depth = 0)
{
    // child() may hand back null, which ends that branch here. The depth limit ends the recursion
    // even if a tree led back into itself; nodes more than 30 levels down are not looked at.
    if (!node || depth > 30)
        return;
    const QString name = node->text(QAccessible::Name);
    const QString description = node->text(QAccessible::Description);
    for (const QString &text : {name, description}) {
        // front() and back() need a non-empty string, so emptiness is tested first.
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
            found << describe(node) + QStringLiteral(": spaces around \"%1\"").arg(text);
        if (text.contains(QStringLiteral("W2000")))
            found << describe(node) + QStringLiteral(": \"%1\"").arg(text);
    }
    // A node with neither text would compare equal as well, hence the test for a name.
    if (!name.isEmpty() && name == description)
        found << describe(node) + QStringLiteral(": the description repeats the name");
    for (int i = 0; i < node->childCount(); ++i)
        faults(node->child(i), found, depth + 1);
}

// Finds the reminder among the application's top-level widgets. Hidden message boxes are passed
// over, since a closed one may still be in that list. Returns null when none is showing.
QMessageBox *openBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

// The temporary folder is a member so that the path in XDG_CONFIG_HOME exists through all the
// cases; it is removed with the test object.
class TestAccessible : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

private Q_SLOTS:
    // Qt Test runs this once before the cases, so the folders, the alarm file and the time are in
    // place before a window is made.
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        freshState(m_config.path() + QStringLiteral("/state"));
        // QFile::open does not create missing folders.
        QDir().mkpath(m_config.path() + QStringLiteral("/tiktak"));
        QFile f(m_config.path() + QStringLiteral("/tiktak/Alarms.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Alarms);
        f.close();
        // A week before the dated alarm, which therefore still lies ahead. The dial case relies on
        // this time too.
        TimeSource::set([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 8, 37)); });
    }

    // Every window, every widget in it.
    void everyWindow()
    {
        // Declared before the clock, so that it is destroyed after the window that was given its
        // address.
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.show();
        clock.Timer1Timer();
        AlarmSchedule schedule;
        QVERIFY(schedule.load().isEmpty());
        TForm1 list(schedule);
        list.show();
        TSettingsForm editor;
        editor.show();
        // A second editor is filled with rule 65535, because the rule shows in its group's title;
        // the untouched editor keeps the plain title, and both are compared below.
        TAlarm never;
        never.Recurring = 65535;
        TSettingsForm kept;
        kept.AlarmToForm(never);
        kept.show();
        TF_Nastr options(ClockSettings::instance(), &clock);
        options.show();
        TForm2 about;
        about.show();
        ReminderBox::show(Reminder::of(QStringLiteral("Позвонить маме"), false));
        QMessageBox *reminder = openBox();
        QVERIFY(reminder);

        const QList<std::pair<QWidget *, QAccessible::Role>> windows = {
            {&clock, QAccessible::Window},    {&list, QAccessible::Window},
            {&editor, QAccessible::Dialog},   {&kept, QAccessible::Dialog},
            {&options, QAccessible::Dialog},  {&about, QAccessible::Dialog},
            {reminder, QAccessible::AlertMessage}, {clock.RxPopupMenu1, QAccessible::PopupMenu},
        };
        // Faults from all the windows are collected and judged once after the loop, so one run
        // reports them together.
        QStringList found;
        for (const auto &[window, role] : windows) {
            QAccessibleInterface *top = QAccessible::queryAccessibleInterface(window);
            QVERIFY(top);
            if (top->role() != role)
                found << describe(top) + QStringLiteral(": role %1, not %2").arg(int(top->role())).arg(int(role));
            // The popup menu alone may go without a title.
            if (top->text(QAccessible::Name).isEmpty() && window != clock.RxPopupMenu1)
                found << describe(top) + QStringLiteral(": no title");
            faults(top, found);
        }
        // Closed ahead of the checks: a failing one returns from the function at once and would
        // leave the box open for the cases after it.
        reminder->close();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // What the leading spaces and the dots of the captions became.
        QCOMPARE(QAccessible::queryAccessibleInterface(&editor)->text(QAccessible::Name), QStringLiteral("Добавить/Изменить"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&options)->text(QAccessible::Name), QStringLiteral("Настройки"));
        QCOMPARE(QAccessible::queryAccessibleInterface(editor.RecurringGroup)->text(QAccessible::Name), QStringLiteral("запуск"));
        QCOMPARE(QAccessible::queryAccessibleInterface(kept.RecurringGroup)->text(QAccessible::Name),
                 QStringLiteral("запуск: никогда (правило 65535)"));
        // faults() accepts an empty description, so one is compared in full.
        QCOMPARE(QAccessible::queryAccessibleInterface(options.CheckBox4)->text(QAccessible::Description),
                 QStringLiteral("Разрешает прозрачность"));
    }

    // The menu's switches are tick boxes, ticked or not, and the menu knows each item's place.
    void menuSwitches()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.show();
        // The settings object is shared between cases. Starting from false makes the later change
        // to true a real one.
        ClockSettings::instance().setEvery30(false);
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(clock.RxPopupMenu1);
        QVERIFY(menu);
        QCOMPARE(menu->childCount(), int(clock.RxPopupMenu1->actions().size()));
        for (int i = 0; i < menu->childCount(); ++i) {
            QAccessibleInterface *item = menu->child(i);
            QVERIFY(item);
            QCOMPARE(menu->indexOfChild(item), i);
            QCOMPARE(item->parent(), menu);
            auto *action = qobject_cast<QAction *>(item->object());
            QVERIFY(action);
            // The expected role follows isCheckable(), not isChecked(), so an unticked switch must
            // still be a tick box. Separators are sorted out first.
            const QAccessible::Role role = action->isSeparator() ? QAccessible::Separator
                                           : action->isCheckable() ? QAccessible::CheckBox
                                                                   : QAccessible::MenuItem;
            QCOMPARE(item->role(), role);
            QCOMPARE(item->state().checkable, action->isCheckable());
            QCOMPARE(item->state().checked, action->isChecked());
            if (!action->isSeparator())
                QCOMPARE(item->text(QAccessible::Name), action->text());
        }
        QAccessibleInterface *every30 = QAccessible::queryAccessibleInterface(clock.N301);
        QVERIFY(every30 && !every30->state().checked && every30->state().checkable);
        // The loop takes its expectation from the action itself and would accept a switch that had
        // lost its checkable flag; here the roles are named outright.
        QCOMPARE(QAccessible::queryAccessibleInterface(clock.N9)->role(), QAccessible::CheckBox);
        QCOMPARE(QAccessible::queryAccessibleInterface(clock.N2)->role(), QAccessible::MenuItem);
        ClockSettings::instance().setEvery30(true);
        // Asks the interface obtained before the change, so the state has to be read from the
        // action anew, not remembered.
        QVERIFY(every30->state().checked);
    }

    // On the analog face the dial tells the time as static text where it is drawn.
    void dialTellsTheTime()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.show();
        clock.N9Click(clock.N9);
        // Keeps the event loop running until the dial shows, and fails if it does not within the
        // time limit.
        QTRY_VERIFY(clock.Clock->isVisible());
        // Called by hand, so that the check need not wait for the timer.
        clock.Timer4Timer();
        QAccessibleInterface *dial = QAccessible::queryAccessibleInterface(clock.Clock);
        QVERIFY(dial);
        QCOMPARE(dial->role(), QAccessible::StaticText);
        // The fixed time is 10:08:37; the seconds are left out of the name.
        QCOMPARE(dial->text(QAccessible::Name), QStringLiteral("10:08"));
        QVERIFY(!dial->state().invisible);
        const QRect place = dial->rect();
        // Accessible rectangles are in screen coordinates, so the widget's corner is mapped to the
        // screen before comparing.
        QCOMPARE(place, QRect(clock.Clock->mapToGlobal(QPoint(0, 0)), clock.Clock->size()));
        // indexOfChild gives -1 for a stranger: the dial must also be reachable from the window
        // down, not only by asking for it directly.
        QVERIFY(QAccessible::queryAccessibleInterface(&clock)->indexOfChild(dial) >= 0);
        clock.N10Click(clock.N10);
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
