// The alarm editor offscreen: a new dialog, the enable rule, the month list and the year spinner
// against the calendar, filling it from an alarm and back, the time box and its mask, and the
// month calendar itself.
#include "AccessibleSpy.h"
#include "alarms/U_settings.h"
#include "controls/DropDownList.h"
#include "controls/ErrorBox.h"
#include "controls/MaskEdit.h"
#include "controls/MonthCalendar.h"
#include "controls/UpDown.h"
#include "platform/PlatformError.h"
#include "platform/TimeSource.h"
#include "schedule/TAlarm.h"
#include "TestKit.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QToolButton>

namespace {

// The last day of a 31-day month in a leap year, with seconds that are not zero: a step to a
// shorter month cannot keep the day, and a minute taken from it must drop the 52 seconds. It is
// also the source of the expected "2024", weekday index 3 and calendar date in rows where the
// alarm gives none of them.
const QDateTime Wednesday(QDate(2024, 1, 31), QTime(14, 37, 52));


// Which of the five repeat controls are enabled: the weekday list, the month list, the year box,
// the spinner and the calendar, as "10000".
QString enabledFive(const TSettingsForm &form)
{
    // isEnabled() is the effective state, so a control also reads 0 when a parent of it is
    // disabled. The list is spelled out as const QWidget pointers because the five members have
    // different types, from which a bare braced list could not be deduced. The order of the digits
    // is what the expected strings in the data tables rely on.
    QString out;
    for (const QWidget *w : std::initializer_list<const QWidget *>{form.WeeklyCombo, form.MonthCombo, form.YearEdit,
                                                                   form.YearUpDown, form.Calendar})
        out += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// A name other than "everyday" or "weekly" gives the date button, with no failure: a misspelt name
// in a data row would quietly test that button.
QRadioButton *radioNamed(const TSettingsForm &form, const QString &name)
{
    if (name == QLatin1String("everyday"))
        return form.EverydayRadio;
    if (name == QLatin1String("weekly"))
        return form.WeeklyRadio;
    return form.DateRadio;
}

// Gathers the names of all checked buttons instead of stopping at the first, so two buttons
// checked at once would give "everyday,date" and fail the comparison. None checked gives an empty
// string, which the rows for a rule the editor does not offer expect.
QString checkedRadio(const TSettingsForm &form)
{
    QStringList names;
    for (const char *name : {"everyday", "weekly", "date"}) {
        if (radioNamed(form, QString::fromLatin1(name))->isChecked())
            names << QString::fromLatin1(name);
    }
    return names.join(QLatin1Char(','));
}

// A time with no date part and no seconds, the form in which FormToAlarm gives the time of an
// alarm that is not for one date. The tests compare it for exact equality, so seconds or a date
// left in would show.
TDateTime timeOfDay(int hour, int minute)
{
    return TDateTime::fromTime(QTime(hour, minute));
}

// An alarm whose every field differs from what a new dialog gives.
TAlarm oldAlarm()
{
    // The tests hand this to FormToAlarm so that a field it failed to write would still show its
    // old value. Shown is the exception: the editor must leave it alone, and true is what the
    // tests look for afterwards. Recurring 3 is the Tuesday rule.
    TAlarm a;
    a.Shown = true;
    a.Message = QStringLiteral("старое");
    a.Time = timeOfDay(10, 0);
    a.PlaySound = false;
    a.Recurring = 3;
    return a;
}

// Keyboard focus needs an active window, so tests that check hasFocus() or send keys by focus call
// this first. A QVERIFY that fails in here leaves only this helper: the test is marked failed, but
// the caller goes on to its next line.
void showActive(QWidget &w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Empties the box by key events, as a user does, which makes the box count as changed; setText
// from code does not, and the rows of timeBoxLeft tell the two apart. The colon of the mask stays,
// so Text() is then "  :  ", and typing starts at the first place.
void emptyBox(MaskEdit *box)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
}

} // namespace

// Builds a real TSettingsForm for each case at a fixed time, drives it with clicks and keys or
// fills it with AlarmToForm, then reads the outcome from the controls and from FormToAlarm. Most
// tests come in pairs, a _data function giving rows and a test run once for each row. The time
// must be set before a form is made, since the form takes its first values from it. Texts sent to
// the error box gather in m_errors, which init empties before each run. The last tests drive a
// MonthCalendar alone, without the dialog.
class TestSettings : public QObject
{
    Q_OBJECT

    QStringList m_errors;

private Q_SLOTS:
    // Qt Test calls this before each test function and before each row of its data, so no row sees
    // the errors or the time of another. A test that needs another time calls setNow again before
    // it makes its form.
    void init()
    {
        m_errors.clear();
        ErrorBox::setSink([this](const QString &text) { m_errors << text; });
        setNow(Wednesday);
    }

    // Runs after a failed row as well. The sink holds a pointer to this object, and the time
    // source is shared by the whole program, so both are put back here and not at the end of each
    // test.
    void cleanup()
    {
        ErrorBox::setSink({});
        TimeSource::set({});
    }

    // The times sit at the edges of a day and end in 59 seconds: 23:59:59 must show as 23:59, cut
    // and not rounded up into the next day. Sunday is there because Qt numbers it 7 while the
    // editor's weekday list begins with it.
    void newDialog_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("weekday");
        QTest::addColumn<QString>("month");
        // Qt Test stores a plain character literal streamed into a row as a QString read from
        // UTF-8, so the names need no wrapping to match the QString columns.
        QTest::newRow("Wednesday 31 January") << Wednesday << "14:37" << "Среда" << "Январь";
        QTest::newRow("Sunday 1 December, just after midnight")
            << QDateTime(QDate(2024, 12, 1), QTime(0, 5, 59)) << "00:05" << "Воскресенье" << "Декабрь";
        QTest::newRow("Saturday 30 November, last minute")
            << QDateTime(QDate(2024, 11, 30), QTime(23, 59, 59)) << "23:59" << "Суббота" << "Ноябрь";
    }

    void newDialog()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, time);
        // Replaces the time that init set. It has to come before the form is made, as the
        // constructor is what reads it.
        setNow(now);
        TSettingsForm form;

        QCOMPARE(form.MessageEdit->text(), QStringLiteral("Сообщение"));
        QCOMPARE(form.TimeMaskEdit->Text(), time);
        QVERIFY(form.SoundCheck->isChecked());
        QCOMPARE(checkedRadio(form), QStringLiteral("everyday"));
        // QTEST compares with the named column of the current row, which is why "weekday" and
        // "month" are not fetched above.
        QTEST(form.WeeklyCombo->currentText(), "weekday");
        QTEST(form.MonthCombo->currentText(), "month");
        QCOMPARE(form.YearEdit->text(), QString::number(now.date().year()));
        QCOMPARE(form.YearUpDown->value(), now.date().year());
        QCOMPARE(form.Calendar->date(), now.date());
        // In a new dialog even the controls that "every day" does not use are enabled; the enable
        // rule acts only once the checked button changes. See the first row of enableRule_data.
        for (const QWidget *w : form.findChildren<QWidget *>())
            QVERIFY2(w->isEnabled(), qPrintable(w->metaObject()->className()));

        // Confirmed unchanged: an every-day alarm at the minute the dialog opened in.
        form.OkBtn->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // Starts from an alarm whose fields all differ from the dialog's, so that each comparison
        // below proves the field was written. The form itself does not touch an alarm when OK is
        // clicked: the caller has to call FormToAlarm.
        TAlarm alarm = oldAlarm();
        form.FormToAlarm(alarm);
        QCOMPARE(alarm.Message, QStringLiteral("Сообщение"));
        // The seconds of the opening time must be gone: a dialog opened at 14:37:52 gives an alarm
        // for 14:37:00.
        QCOMPARE(alarm.Time, timeOfDay(now.time().hour(), now.time().minute()));
        QVERIFY(alarm.PlaySound);
        QCOMPARE(alarm.Recurring, TAlarm::EveryDay);
        QVERIFY(alarm.Shown); // not the editor's
        QVERIFY(m_errors.isEmpty());
    }

    // Checks the geometry at the size the form is made with, then after a resize by 80 pixels
    // across and 40 down, so each expected rectangle in the second part can be derived from the
    // first: a control either moves by the difference, grows by it, or stays.
    void windowAndLayout()
    {
        TSettingsForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("         Добавить/Изменить"));
        QCOMPARE(form.size(), QSize(251, 226));
        QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(form.OkBtn->isDefault());
        QCOMPARE(form.WeeklyRadio->toolTip(),
                 QStringLiteral("Сообщение будет запускаться \n             только в \nопределенные дни недели"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Some slack is needed because QRect::center() rounds to a whole pixel: a form 251 wide
        // cannot sit exactly in the middle of a screen with an even width.
        QVERIFY((form.geometry().center() - screen.center()).manhattanLength() <= 2);

        // Each rectangle is relative to the control's parent. The button row ends at 204 + 22 =
        // 226, the height of the form, and the group above it ends at 58 + 145 = 203, one pixel
        // short of the row.
        QCOMPARE(form.Panel2->geometry(), QRect(0, 204, 251, 22));
        QCOMPARE(form.RecurringGroup->geometry(), QRect(1, 58, 249, 145));
        QCOMPARE(form.MessageEdit->geometry(), QRect(2, 11, 242, 21));
        QCOMPARE(form.Calendar->geometry(), QRect(4, 56, 238, 81));
        QCOMPARE(form.CancelBtn->geometry(), QRect(133, 2, 75, 17));

        // Wider and taller: the group keeps to the bottom, the button row to the bottom edge, and
        // only the controls anchored on both sides grow.
        showActive(form);
        // 251 + 80 = 331 and 226 + 40 = 266. The button row goes from y 204 to 244 and the group
        // from 58 to 98, while the message field widens from 242 to 322. The first comparison
        // waits, since a shown window may take its new size only from the event loop; the later
        // ones read the result of the same layout.
        form.resize(331, 266);
        QTRY_COMPARE(form.Panel2->geometry(), QRect(0, 244, 331, 22));
        QCOMPARE(form.RecurringGroup->geometry(), QRect(1, 98, 329, 145));
        QCOMPARE(form.MessageEdit->geometry(), QRect(2, 11, 322, 21));
        QCOMPARE(form.SoundCheck->geometry(), QRect(180, 36, 141, 17));
        QCOMPARE(form.Calendar->geometry(), QRect(4, 56, 318, 81));
        QCOMPARE(form.CancelBtn->geometry(), QRect(133, 2, 155, 17));
        QCOMPARE(form.OkBtn->geometry(), QRect(20, 1, 75, 19));
        QCOMPARE(form.WeeklyCombo->geometry(), QRect(88, 22, 89, 20));

        // Tab order as the controls are listed, each with a name a screen reader can read.
        const QList<QWidget *> order = {form.MessageEdit, form.TimeMaskEdit, form.SoundCheck, form.EverydayRadio,
                                        form.WeeklyRadio, form.DateRadio, form.WeeklyCombo, form.MonthCombo,
                                        form.YearEdit, form.Calendar, form.OkBtn, form.CancelBtn};
        // nextInFocusChain() runs in a ring through all widgets of the window, the form and those
        // that cannot take Tab included, so the loop filters them and stops on coming back to the
        // message field. The spinner is not in the expected order, which means that Tab must pass
        // it by.
        QList<QWidget *> chain;
        QWidget *w = form.MessageEdit;
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && w != &form)
                chain << w;
            w = w->nextInFocusChain();
        } while (w != form.MessageEdit);
        QCOMPARE(chain, order);
        // The spinner's arrows are added by hand because the chain lacks them, yet they act on a
        // click and need a name as well. A name of blanks alone counts as none, hence the
        // trimming.
        for (QWidget *acting : chain + QList<QWidget *>{form.YearUpDown->upButton(), form.YearUpDown->downButton()}) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(acting);
            QVERIFY(face);
            QVERIFY2(!face->text(QAccessible::Name).trimmed().isEmpty(), acting->metaObject()->className());
        }
    }

    // The rule follows a change of the checked button, not the click itself. "Every day" clicked
    // in a new dialog changes nothing and leaves 11111, but reached again from the date button it
    // gives 00000. A second click on the weekday button likewise keeps 10000.
    void enableRule_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("enabled"); // weekday list, month list, year box, spinner, calendar
        QTest::newRow("Ежедневно while checked changes nothing") << QStringList{"everyday"} << "11111";
        QTest::newRow("День недели") << QStringList{"weekly"} << "10000";
        QTest::newRow("Дата") << QStringList{"date"} << "01111";
        QTest::newRow("Дата, then Ежедневно") << QStringList{"date", "everyday"} << "00000";
        QTest::newRow("Дата, then День недели") << QStringList{"date", "weekly"} << "10000";
        QTest::newRow("День недели twice") << QStringList{"weekly", "weekly"} << "10000";
    }

    void enableRule()
    {
        QFETCH(QStringList, clicks);
        TSettingsForm form;
        for (const QString &name : clicks)
            radioNamed(form, name)->click();
        // The buttons exclude each other, so just the last one clicked may be checked, whatever
        // came before it.
        QCOMPARE(checkedRadio(form), clicks.last());
        QTEST(enabledFive(form), "enabled");
    }

    // The weekday list is enabled in a new dialog, so a key can move it from Wednesday to Thursday
    // with "every day" still checked. The saved rule must come from the button and not from the
    // list.
    void weekdayIgnoredWhileEveryday()
    {
        TSettingsForm form;
        QTest::keyClick(form.WeeklyCombo, Qt::Key_Down);
        QCOMPARE(form.WeeklyCombo->currentText(), QStringLiteral("Четверг"));
        TAlarm alarm = oldAlarm();
        form.FormToAlarm(alarm);
        QCOMPARE(alarm.Recurring, TAlarm::EveryDay);
    }

    // Choosing another month takes the calendar to its 1st in the same year, even if the old day
    // exists there: 15 March becomes 1 April, not 15 April. Choosing the month already shown must
    // keep the day, so 31 January stays.
    void monthChoice_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("key"); // 0: the shown month chosen again
        QTest::addColumn<QDate>("calendar");
        QTest::newRow("31 January, Февраль") << QDate(2024, 1, 31) << int(Qt::Key_Down) << QDate(2024, 2, 1);
        QTest::newRow("15 March, Апрель") << QDate(2024, 3, 15) << int(Qt::Key_Down) << QDate(2024, 4, 1);
        QTest::newRow("31 December, Ноябрь") << QDate(2023, 12, 31) << int(Qt::Key_Up) << QDate(2023, 11, 1);
        QTest::newRow("31 January, Январь again") << QDate(2024, 1, 31) << 0 << QDate(2024, 1, 31);
    }

    void monthChoice()
    {
        QFETCH(QDate, today);
        QFETCH(int, key);
        setNow(QDateTime(today, QTime(12, 0)));
        TSettingsForm form;
        form.DateRadio->click();
        // A key press always means another entry here. Picking the shown entry again changes no
        // index and could not be produced by an arrow key, so its activated signal is emitted
        // directly.
        if (key)
            QTest::keyClick(form.MonthCombo, Qt::Key(key));
        else
            Q_EMIT form.MonthCombo->activated(form.MonthCombo->currentIndex());
        QTEST(form.Calendar->date(), "calendar");
        QVERIFY(m_errors.isEmpty());
    }

    // A step keeps the day and month where the new year has them. 29 February 2024 becomes 28
    // February in 2025 and in 2023, while 28 February 2023 goes to 28 February 2024, not to the
    // 29th. At 9999 and at 1, the ends of the range, the step is not made and the date stays.
    void yearStep_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("press"); // "up"/"down" arrow, "Up"/"Down" key in the year box
        QTest::addColumn<QDate>("calendar");
        QTest::addColumn<bool>("stepped");
        QTest::newRow("29.02.2024 up") << QDate(2024, 2, 29) << "up" << QDate(2025, 2, 28) << true;
        QTest::newRow("29.02.2024 down") << QDate(2024, 2, 29) << "down" << QDate(2023, 2, 28) << true;
        QTest::newRow("28.02.2023 Up key") << QDate(2023, 2, 28) << "Up" << QDate(2024, 2, 28) << true;
        QTest::newRow("31.12.2024 Down key") << QDate(2024, 12, 31) << "Down" << QDate(2023, 12, 31) << true;
        QTest::newRow("9999 up") << QDate(9999, 6, 15) << "up" << QDate(9999, 6, 15) << false;
        QTest::newRow("9999 Up key") << QDate(9999, 6, 15) << "Up" << QDate(9999, 6, 15) << false;
        QTest::newRow("1 down") << QDate(1, 6, 15) << "down" << QDate(1, 6, 15) << false;
    }

    void yearStep()
    {
        QFETCH(QDate, today);
        QFETCH(QString, press);
        QFETCH(QDate, calendar);
        QFETCH(bool, stepped);
        setNow(QDateTime(today, QTime(12, 0)));
        TSettingsForm form;
        form.DateRadio->click();
        showActive(form);
        // The focus starts in another control so that finding it in the year box at the end proves
        // the step moved it there.
        form.MessageEdit->setFocus();
        QTRY_VERIFY(form.MessageEdit->hasFocus());

        if (press == QLatin1String("up") || press == QLatin1String("down")) {
            QToolButton *arrow = press == QLatin1String("up") ? form.YearUpDown->upButton() : form.YearUpDown->downButton();
            QTest::mouseClick(arrow, Qt::LeftButton);
        } else {
            // keyClick delivers the key to the year box directly, without giving it the focus. For
            // "9999 Up key" the focus must therefore remain in the message field, as no step was
            // made.
            QTest::keyClick(form.YearEdit, press == QLatin1String("Up") ? Qt::Key_Up : Qt::Key_Down);
        }
        // The calendar, the year box and the spinner each show the year, and a step must leave all
        // three in agreement, also when it was refused at an end of the range.
        QCOMPARE(form.Calendar->date(), calendar);
        QCOMPARE(form.YearEdit->text(), QString::number(calendar.year()));
        QCOMPARE(form.YearUpDown->value(), calendar.year());
        QCOMPARE(form.YearEdit->hasFocus(), stepped);
        QVERIFY(m_errors.isEmpty());
    }

    // Recurring is 0 for every day, 1 to 7 for Sunday to Saturday and 8 for one date; a weekday's
    // place in the list is its number less one, so Tuesday, 3, is entry 2. Rows without a weekday
    // rule expect entry 3, the Wednesday of the fixed time, and rows without a date expect the
    // calendar to stay on that day.
    void alarmToForm_data()
    {
        QTest::addColumn<int>("recurring");
        QTest::addColumn<QDateTime>("when"); // the date counts only for a one-date alarm
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QDate>("calendar");
        QTest::addColumn<QString>("year");
        QTest::addColumn<int>("confirmed"); // Recurring after FormToAlarm
        const QDateTime morning(QDate(2025, 3, 15), QTime(6, 30));
        QTest::newRow("weekday: Tuesday") << 3 << morning << "weekly" << 2 << "10000" << Wednesday.date() << "2024" << 3;
        QTest::newRow("weekday: Saturday") << 7 << morning << "weekly" << 6 << "10000" << Wednesday.date() << "2024" << 7;
        QTest::newRow("one date") << 8 << morning << "date" << 3 << "01111" << QDate(2025, 3, 15) << "2025" << 8;
        QTest::newRow("one date: 29 February")
            << 8 << QDateTime(QDate(2028, 2, 29), QTime(23, 59)) << "date" << 3 << "01111" << QDate(2028, 2, 29) << "2028" << 8;
        // "11111" and not "00000", because the button for this rule is already checked in a new
        // form and filling it in changes nothing.
        QTest::newRow("every day") << 0 << morning << "everyday" << 3 << "11111" << Wednesday.date() << "2024" << 0;
        // A rule the editor does not offer checks no button and is kept as it is.
        QTest::newRow("out of range: 42") << 42 << morning << "" << 3 << "00000" << Wednesday.date() << "2024" << 42;
        QTest::newRow("out of range: 11") << 11 << morning << "" << 3 << "00000" << Wednesday.date() << "2024" << 11;
        // The largest value that the 16-bit field can hold; it must come back whole.
        QTest::newRow("out of range: 65535") << 65535 << morning << "" << 3 << "00000" << Wednesday.date() << "2024" << 65535;
    }

    void alarmToForm()
    {
        QFETCH(int, recurring);
        QFETCH(QDateTime, when);
        QFETCH(QDate, calendar);
        QFETCH(int, confirmed);
        TAlarm alarm;
        alarm.Message = QStringLiteral("Вставать");
        alarm.PlaySound = false;
        alarm.Recurring = quint16(recurring);
        alarm.Time = TDateTime::fromTime(when.time());
        // Only a one-date alarm carries a date in its time. The others get the bare time of day,
        // so the date in "when" must have no effect on the calendar for them.
        if (recurring == TAlarm::OneDate)
            alarm.Time = TDateTime::combine(TDateTime::fromDate(when.date()), alarm.Time);

        TSettingsForm form;
        form.AlarmToForm(alarm);
        QCOMPARE(form.MessageEdit->text(), QStringLiteral("Вставать"));
        QCOMPARE(form.TimeMaskEdit->Text(), when.time().toString(QStringLiteral("hh:mm")));
        QVERIFY(!form.SoundCheck->isChecked());
        QTEST(checkedRadio(form), "checked");
        QTEST(form.WeeklyCombo->currentIndex(), "weekday");
        QTEST(enabledFive(form), "enabled");
        QCOMPARE(form.Calendar->date(), calendar);
        // The month list counts from 0, QDate from 1: March is 3 in the date and entry 2 in the
        // list.
        QCOMPARE(form.MonthCombo->currentIndex(), calendar.month() - 1);
        QTEST(form.YearEdit->text(), "year");
        QCOMPARE(form.YearUpDown->value(), calendar.year());

        // A fresh alarm, not the one loaded: a rule such as 42 can only come back from the form,
        // which has to remember it from AlarmToForm. The time returns with its date for a one-date
        // alarm and as a bare time of day otherwise.
        TAlarm back;
        form.FormToAlarm(back);
        QCOMPARE(back.Message, alarm.Message);
        QCOMPARE(back.PlaySound, false);
        QCOMPARE(int(back.Recurring), confirmed);
        QCOMPARE(back.Time, confirmed == TAlarm::OneDate ? alarm.Time : TDateTime::fromTime(when.time()));
        QVERIFY(m_errors.isEmpty());
    }

    // An alarm with a rule the editor does not offer ("never"): the group's title names it and no
    // button is checked; OK keeps it, unless a rule was picked, by mouse or keyboard.
    void keptRule_data()
    {
        // The saved numbers follow from the form's state when a button is picked. "weekly" alone
        // gives 4, as the list still stands at Wednesday, entry 3; with entry 7 chosen as well it
        // gives 9, the working days. "date" gives 8 and either way of picking the first button
        // gives 0.
        QTest::addColumn<int>("recurring");
        QTest::addColumn<QString>("pick"); // "", a button, or "weekly 7" for the button and an entry
        QTest::addColumn<int>("saved");
        QTest::newRow("nothing picked: 11 kept") << 11 << "" << 11;
        QTest::newRow("nothing picked: 300 kept") << 300 << "" << 300;
        QTest::newRow("Ежедневно picked") << 11 << "everyday" << 0;
        QTest::newRow("День недели picked") << 11 << "weekly" << 4;
        QTest::newRow("По будням picked") << 11 << "weekly 7" << 9;
        QTest::newRow("Дата picked") << 11 << "date" << 8;
        QTest::newRow("Space on the first button") << 11 << "space" << 0;
    }

    void keptRule()
    {
        QFETCH(int, recurring);
        QFETCH(QString, pick);
        QFETCH(int, saved);
        TAlarm alarm;
        alarm.Message = QStringLiteral("Никогда");
        alarm.Recurring = quint16(recurring);
        alarm.Time = timeOfDay(7, 5);
        TSettingsForm form;
        // Taken before the alarm is loaded, since loading replaces the title with one that names
        // the rule. Picking a button must bring this text back.
        const QString title = form.RecurringGroup->title();
        form.AlarmToForm(alarm);
        QCOMPARE(checkedRadio(form), QString());
        QCOMPARE(form.RecurringGroup->title(), QStringLiteral("запуск .... никогда (правило %1)").arg(recurring));
        const QStringList words = pick.split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty()) {
            // Space acts on the focused button, so this branch needs a shown and active window. It
            // checks that a button can be picked by keyboard although none is checked to begin
            // with.
            if (words[0] == u"space") {
                showActive(form);
                form.EverydayRadio->setFocus();
                QTest::keyClick(form.EverydayRadio, Qt::Key_Space);
            } else {
                QTest::mouseClick(radioNamed(form, words[0]), Qt::LeftButton);
            }
            if (words.size() > 1)
                form.WeeklyCombo->setCurrentIndex(words[1].toInt());
            QCOMPARE(form.RecurringGroup->title(), title);
        }
        // Begins as a copy of the alarm being edited. With nothing picked the rule must survive
        // FormToAlarm; with a button picked it must be replaced.
        TAlarm back = alarm;
        form.FormToAlarm(back);
        QCOMPARE(int(back.Recurring), saved);
        QVERIFY(m_errors.isEmpty());
    }

    // Each entry of the weekday list: chosen in a new alarm, it gives its repeat rule; an alarm
    // with that rule opens with the weekday button checked and the same entry shown.
    void weeklyEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("recurring");
        const char *days[] = {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"};
        // The rule's number is the day's place in the array plus one, Sunday being 1 and Saturday
        // 7.
        for (int day = 1; day <= 7; ++day)
            QTest::newRow(days[day - 1]) << QString::fromUtf8(days[day - 1]) << day;
        // The numbers jump from 7 to 9 because 8 is the one-date rule. In the list these two
        // entries directly follow Saturday, at places 7 and 8, so place plus one does not hold for
        // them.
        QTest::newRow("По будням") << "По будням" << 9;
        QTest::newRow("По выходным") << "По выходным" << 10;
    }

    void weeklyEntries()
    {
        QFETCH(QString, entry);
        QFETCH(int, recurring);
        TSettingsForm chosen;
        chosen.WeeklyRadio->click();
        const int index = chosen.WeeklyCombo->findText(entry);
        // findText gives -1 for a text that is not in the list, and setting that index would clear
        // the choice instead of failing here.
        QVERIFY(index >= 0);
        chosen.WeeklyCombo->setCurrentIndex(index);
        chosen.OkBtn->click();
        TAlarm alarm = oldAlarm();
        chosen.FormToAlarm(alarm);
        QCOMPARE(int(alarm.Recurring), recurring);

        // A second form, so that the entry shown can only come from the alarm and not from what
        // was clicked in the first one.
        TSettingsForm opened;
        opened.AlarmToForm(alarm);
        QCOMPARE(checkedRadio(opened), QStringLiteral("weekly"));
        QCOMPARE(opened.WeeklyCombo->currentText(), entry);
        QCOMPARE(enabledFive(opened), QStringLiteral("10000"));
        TAlarm back;
        opened.FormToAlarm(back);
        QCOMPARE(int(back.Recurring), recurring);
        QVERIFY(m_errors.isEmpty());
    }

    // Changing the rule must drop the date from the time: 15 March 2025 at 8:15 ends up as 8:15
    // alone. The weekday list was not set by the date alarm and still stands at Wednesday, so one
    // Down gives Thursday, rule 5.
    void dateAlarmSwitchedToWeekday()
    {
        TAlarm alarm;
        alarm.Recurring = TAlarm::OneDate;
        alarm.Time = TDateTime::combine(TDateTime::fromDate(QDate(2025, 3, 15)), timeOfDay(8, 15));
        TSettingsForm form;
        form.AlarmToForm(alarm);
        form.WeeklyRadio->click();
        QTest::keyClick(form.WeeklyCombo, Qt::Key_Down); // Среда to Четверг
        QCOMPARE(enabledFive(form), QStringLiteral("10000"));
        form.FormToAlarm(alarm);
        QCOMPARE(alarm.Recurring, quint16(5));
        QCOMPARE(alarm.Time, timeOfDay(8, 15));
    }

    void messagePasted_data()
    {
        QTest::addColumn<QString>("pasted"); // over the whole field
        QTest::addColumn<QString>("kept");
        // Each line-break character becomes one space of its own, so the carriage return and line
        // feed pair leaves two.
        QTest::newRow("lines") << "Купить\nхлеба\r\nи молока" << "Купить хлеба  и молока";
        QTest::newRow("3000 characters") << QString(3000, u'я') << QString(2047, u'я');
        // The limit counts UTF-16 units. The emoji takes two, and 2046 + 2 = 2048 is one over
        // 2047; cutting at the limit would leave half a character, so the whole pair goes and 2046
        // units remain.
        QTest::newRow("a surrogate pair across the end") << QString(2046, u'я') + QStringLiteral("😀") << QString(2046, u'я');
    }

    // The message field keeps what the alarm file keeps: a pasted line break is a space, and no
    // more characters than the file reads back.
    void messagePasted()
    {
        QFETCH(QString, pasted);
        TSettingsForm form;
        showActive(form);
        // The text goes through the real clipboard and the field's own paste, with everything
        // selected first so that it replaces the default message instead of joining it.
        QGuiApplication::clipboard()->setText(pasted);
        form.MessageEdit->selectAll();
        form.MessageEdit->paste();
        QTEST(form.MessageEdit->text(), "kept");
        TAlarm alarm;
        form.FormToAlarm(alarm);
        // Checked again in the alarm, since the text shown and the text saved must both obey the
        // limit.
        QTEST(alarm.Message, "kept");
    }

    // Typed characters fill the mask's places and the colon is stepped over, so "0705" gives
    // "07:05"; a typed space leaves its place blank. A blank beside a digit is accepted: "12:5 "
    // reads as 12:05, not 12:50. Rows with an error quote the box's text, blanks included, and
    // their invalid time is not used.
    void timeBox_data()
    {
        QTest::addColumn<QString>("typed"); // into the emptied box, from its first place
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QTime>("time");
        QTest::newRow("first place left blank, then 7 and 05") << " 705" << " 7:05" << "" << QTime(7, 5);
        QTest::newRow("four digits") << "0705" << "07:05" << "" << QTime(7, 5);
        QTest::newRow("23:59") << "2359" << "23:59" << "" << QTime(23, 59);
        QTest::newRow("last minute place blank") << "125" << "12:5 " << "" << QTime(12, 5);
        QTest::newRow("hour 25") << "2500" << "25:00" << "'25:00' is not a valid time" << QTime();
        QTest::newRow("minute 60") << "1260" << "12:60" << "'12:60' is not a valid time" << QTime();
        QTest::newRow("emptied") << "" << "  :  " << "'  :  ' is not a valid time" << QTime();
    }

    void timeBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QTime, time);
        TSettingsForm form;
        // Gives the form a message that differs from the old alarm's, so that a failure at the
        // time can be seen to leave even this field untaken.
        form.MessageEdit->setText(QStringLiteral("новое"));
        emptyBox(form.TimeMaskEdit);
        QTest::keyClicks(form.TimeMaskEdit, typed);
        QTEST(form.TimeMaskEdit->Text(), "text");

        TAlarm alarm = oldAlarm();
        QString failure;
        // FormToAlarm reports a bad time by throwing, and the exception is caught here to compare
        // its text. With no exception the string stays empty, which is what the good rows expect.
        try {
            form.FormToAlarm(alarm);
        } catch (const PlatformError &e) {
            failure = e.message();
        }
        QCOMPARE(failure, error);
        QVERIFY(alarm.Shown);
        if (error.isEmpty()) {
            QCOMPARE(alarm.Message, QStringLiteral("новое"));
            QCOMPARE(alarm.Time, TDateTime::fromTime(time));
            QVERIFY(alarm.PlaySound);
            QCOMPARE(alarm.Recurring, TAlarm::EveryDay);
        } else { // failed at the time: nothing was taken
            // The time has to be read before a field of the alarm is written. If the message were
            // stored first, a refused time would leave the alarm half changed, with "новое" beside
            // the old time.
            const TAlarm old = oldAlarm();
            QCOMPARE(alarm.Message, old.Message);
            QCOMPARE(alarm.Time, old.Time);
            QCOMPARE(alarm.PlaySound, old.PlaySound);
            QCOMPARE(alarm.Recurring, old.Recurring);
        }
    }

    // Leaving the time box, or pressing Enter (OK) in it: a place left empty is reported in the
    // error box as the mask's check does; a complete text that is no time of day is refused
    // aloud (said to the screen reader) and the box keeps the focus; the dialog closes only on a
    // time.
    void timeBoxLeft_data()
    {
        // A refusal is reported in one of two ways and not in both: "error" is the text for the
        // error box, "said" the words for the screen reader. An empty place makes Tab use the
        // error box, while Enter with the same text speaks instead.
        QTest::addColumn<bool>("empty");    // the box emptied by the user first
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");       // how the user leaves
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");  // afterwards
        QTest::addColumn<QString>("focus"); // afterwards: "time", "sound" or "" (dialog closed)
        QTest::addColumn<QString>("said");  // to the screen reader
        const QString refused = QStringLiteral("Invalid input value.  Use escape key to abandon changes.");
        const QString hours = QStringLiteral(". Часы до 23, минуты до 59");
        QTest::newRow("changed, a place empty, Tab") << true << "7" << int(Qt::Key_Tab) << refused << "7 :  " << "time" << "";
        QTest::newRow("changed, complete, Tab") << true << "0705" << int(Qt::Key_Tab) << "" << "07:05" << "sound" << "";
        // The box is equally empty here, but the user did not change it, so Tab may leave it with
        // no report.
        QTest::newRow("unchanged, empty from code, Tab") << false << "" << int(Qt::Key_Tab) << "" << "  :  " << "sound" << "";
        QTest::newRow("changed, no time of day, Tab")
            << true << "2500" << int(Qt::Key_Tab) << "" << "25:00" << "time" << "Неверное время «25:00»" + hours;
        QTest::newRow("changed, no time of day, Enter")
            << true << "0760" << int(Qt::Key_Return) << "" << "07:60" << "time" << "Неверное время «07:60»" + hours;
        // The spoken text leaves the blanks out: the box holds "7 :  " and the reader hears "7:".
        QTest::newRow("changed, a place empty, Enter")
            << true << "7" << int(Qt::Key_Return) << "" << "7 :  " << "time" << "Неверное время «7:»" + hours;
        QTest::newRow("emptied, Enter") << true << "" << int(Qt::Key_Return) << "" << "  :  " << "time" << "Время не задано";
        QTest::newRow("changed, complete, Enter") << true << "2359" << int(Qt::Key_Return) << "" << "23:59" << "" << "";
        // Esc in a changed box puts back the time the box had before and keeps the dialog open; it
        // does not cancel the dialog.
        QTest::newRow("changed, Esc") << true << "7" << int(Qt::Key_Escape) << "" << "14:37" << "time" << "";
    }

    void timeBoxLeft()
    {
        QFETCH(bool, empty);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, error);
        QFETCH(QString, focus);
        QFETCH(QString, said);
        TSettingsForm form;
        // Set from code before the box has the focus, so that the blanks do not count as a change
        // made by the user.
        if (!empty)
            form.TimeMaskEdit->setText(QStringLiteral("  :  "));
        showActive(form);
        form.TimeMaskEdit->setFocus();
        QTRY_VERIFY(form.TimeMaskEdit->hasFocus());
        if (empty)
            emptyBox(form.TimeMaskEdit);
        QTest::keyClicks(form.TimeMaskEdit, typed);

        // Created after the typing, so that it records what the leaving key causes and nothing of
        // the preparation.
        AccessibleSpy spy;
        QTest::keyClick(form.TimeMaskEdit, Qt::Key(key));
        QCOMPARE(m_errors, error.isEmpty() ? QStringList{} : QStringList{error});
        QTEST(form.TimeMaskEdit->Text(), "text");
        if (focus.isEmpty()) {
            QVERIFY(!form.isVisible());
            QCOMPARE(form.result(), int(QDialog::Accepted));
        } else {
            QVERIFY(form.isVisible());
            // The cast gives both branches of the conditional a common type; pointers to two
            // different control classes would not compile together.
            QCOMPARE(QApplication::focusWidget(),
                     focus == QLatin1String("time") ? static_cast<QWidget *>(form.TimeMaskEdit) : form.SoundCheck);
        }
        QTest::qWait(20); // what a move of the focus tells comes from the event loop
        // The whole list is compared, so the refusal must be said exactly once, and nothing may be
        // said when the time is accepted.
        QCOMPARE(spy.said(), said.isEmpty() ? QStringList{} : QStringList{said});
        // The box that took the focus back is the last one told as focused.
        if (focus == QLatin1String("time") && key == Qt::Key_Tab)
            QCOMPARE(spy.focused().last(), QStringLiteral("Время"));
    }

    // The weekday and month lists as a screen reader sees them: combo boxes named by their
    // accessible names, their value and text the chosen entry, the entries their children; a
    // choice made with the keys in the closed list is told as the focus on the entry chosen.
    void dropDownChoicesTold_data()
    {
        // "from" is a place in the list: for the weekday list 7 is the working days and 8 the last
        // entry, for the months 11 is December. A key that cannot move the choice, such as Down on
        // the last entry, must tell nothing.
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("from");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("focused");
        QTest::newRow("the rule, Down") << "weekly" << 7 << QList<int>{Qt::Key_Down} << QStringList{"По выходным"};
        QTest::newRow("the rule, Up twice") << "weekly" << 7 << QList<int>{Qt::Key_Up, Qt::Key_Up}
                                            << QStringList{"Суббота", "Пятница"};
        QTest::newRow("the rule, Home and End") << "weekly" << 3 << QList<int>{Qt::Key_Home, Qt::Key_End}
                                                << QStringList{"Воскресенье", "По выходным"};
        QTest::newRow("the rule, Down at the end") << "weekly" << 8 << QList<int>{Qt::Key_Down} << QStringList{};
        QTest::newRow("the month, Up and Down") << "month" << 11 << QList<int>{Qt::Key_Up, Qt::Key_Down}
                                                << QStringList{"Ноябрь", "Декабрь"};
    }

    void dropDownChoicesTold()
    {
        QFETCH(QString, list);
        QFETCH(int, from);
        QFETCH(QList<int>, keys);
        TSettingsForm form;
        DropDownList *box = list == u"weekly" ? form.WeeklyCombo : form.MonthCombo;
        // The list under test must be enabled to take the focus and the keys. Its own button
        // ensures that: the weekday rule enables only the weekday list, the date rule the month
        // list and the date controls.
        form.WeeklyRadio->setChecked(list == u"weekly");
        form.DateRadio->setChecked(list == u"month");
        // The starting entry is set, and the focus given, before the spy exists, so neither is
        // among the events compared.
        box->setCurrentIndex(from);
        showActive(form);
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        AccessibleSpy spy;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        QCOMPARE(iface->text(QAccessible::Name), list == u"weekly" ? QStringLiteral("День недели") : QStringLiteral("Месяц"));
        QCOMPARE(iface->text(QAccessible::Value), box->currentText());
        QCOMPARE(iface->childCount(), box->count());
        QVERIFY(iface->textInterface());
        QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()), box->currentText());
        // The keys work on the closed list, so it must report itself as collapsed, and as not
        // editable although it offers a text interface.
        QVERIFY(iface->state().collapsed && !iface->state().editable);
        for (int key : keys)
            QTest::keyClick(box, Qt::Key(key));
        QTEST(spy.focused(), "focused");
        // The entry told is the child chosen, focused and selected, its name the list's value.
        QAccessibleInterface *chosen = iface->child(box->currentIndex());
        // Looked up after the keys, so this is the entry they led to. The comparisons that follow
        // need the same interface object from child() and focusChild(), as they compare pointers;
        // a new object for each call would fail them.
        QVERIFY(chosen && chosen->state().focused && chosen->state().selected);
        QCOMPARE(chosen->role(), QAccessible::ListItem);
        QCOMPARE(chosen->text(QAccessible::Name), iface->text(QAccessible::Value));
        QCOMPARE(iface->focusChild(), chosen);
        QCOMPARE(iface->indexOfChild(chosen), box->currentIndex());
    }

    // The year: a spin box to a screen reader (not a read-only text), its value the spinner's,
    // each step told as a change of value.
    void yearIsASpinBox_data()
    {
        QTest::addColumn<QList<int>>("keys");
        // Counts events, not the distance moved: Up, Up, Down tells three changes though the year
        // ends only one on, at 2027. The type is qsizetype because QTEST needs a column of the
        // same type as the value compared, here the size of a list.
        QTest::addColumn<qsizetype>("told"); // the changes told
        QTest::addColumn<int>("year");
        QTest::newRow("Up") << QList<int>{Qt::Key_Up} << qsizetype(1) << 2027;
        QTest::newRow("Up, Up, Down") << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Down} << qsizetype(3) << 2027;
        QTest::newRow("Down") << QList<int>{Qt::Key_Down} << qsizetype(1) << 2025;
    }

    void yearIsASpinBox()
    {
        QFETCH(QList<int>, keys);
        TSettingsForm form;
        form.DateRadio->setChecked(true);
        // The calendar and the spinner are set separately so that both start at 2026, and before
        // the spy exists, so that the events counted come from the keys.
        form.Calendar->setDate(QDate(2026, 12, 21));
        form.YearUpDown->setValue(2026);
        showActive(form);
        form.YearEdit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(form.YearEdit->hasFocus());
        AccessibleSpy spy;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(form.YearEdit);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::SpinBox);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Год"));
        QVERIFY(!iface->state().readOnly);
        QAccessibleValueInterface *value = iface->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 2026);
        QCOMPARE(value->minimumValue().toInt(), 1);
        QCOMPARE(value->maximumValue().toInt(), 9999);
        // The arguments are a start and an end position, so 0 and 4 take in the four digits of the
        // year.
        QCOMPARE(iface->textInterface()->text(0, 4), QStringLiteral("2026"));
        for (int key : keys)
            QTest::keyClick(form.YearEdit, Qt::Key(key));
        // Each step told, as a change of the spin box's value.
        QTEST(qsizetype(spy.events.filter(QStringLiteral("ValueChanged SpinBox Год")).size()), "told");
        QFETCH(int, year);
        QCOMPARE(value->currentValue().toInt(), year);
        QCOMPARE(form.Calendar->Year(), year);
        // Set by the reader, the year steps as the arrows step it.
        value->setCurrentValue(2030);
        // A value set through the accessible interface must reach the spinner and also the
        // calendar, as the saved date depends on the calendar following.
        QCOMPARE(form.YearUpDown->value(), 2030);
        QCOMPARE(form.Calendar->Year(), 2030);
    }

    // The calendar: a list of the month's days to a screen reader, each named by its date and
    // weekday; each arrow tells the focus on the day chosen, and only that day (a table made Orca
    // read the whole week).
    void calendarDaysTold_data()
    {
        // All rows start at Monday 21 December 2026. Down twice tells one day only: the first step
        // reaches the 28th, the second would pass the 31st, so it is not made and nothing is told.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("focused");
        QTest::newRow("Right") << QList<int>{Qt::Key_Right} << QStringList{"22 декабря 2026, вторник"};
        QTest::newRow("Down, a week on") << QList<int>{Qt::Key_Down} << QStringList{"28 декабря 2026, понедельник"};
        QTest::newRow("Left, Up") << QList<int>{Qt::Key_Left, Qt::Key_Up}
                                  << QStringList{"20 декабря 2026, воскресенье", "13 декабря 2026, воскресенье"};
        QTest::newRow("End, Home") << QList<int>{Qt::Key_End, Qt::Key_Home}
                                   << QStringList{"31 декабря 2026, четверг", "1 декабря 2026, вторник"};
        QTest::newRow("Down past the month") << QList<int>{Qt::Key_Down, Qt::Key_Down} << QStringList{"28 декабря 2026, понедельник"};
    }

    void calendarDaysTold()
    {
        QFETCH(QList<int>, keys);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // The day names come from the default locale, so it is set to Russian before the form is
        // made. The guard puts the old one back however the test ends, since a failing QCOMPARE
        // returns at once and would otherwise leave Russian set for later tests.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        TSettingsForm form;
        form.DateRadio->setChecked(true);
        form.Calendar->setDate(QDate(2026, 12, 21));
        showActive(form);
        form.Calendar->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(form.Calendar->hasFocus());
        AccessibleSpy spy;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(form.Calendar);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Календарь"));
        // One child for each day of December and none for the blank cells of the grid. A child's
        // index is therefore the day less one, and child 20 is the 21st.
        QCOMPARE(iface->childCount(), 31);
        QCOMPARE(iface->child(20)->text(QAccessible::Name), QStringLiteral("21 декабря 2026, понедельник"));
        QCOMPARE(iface->focusChild(), iface->child(20));
        for (int key : keys)
            QTest::keyClick(form.Calendar, Qt::Key(key));
        QTEST(spy.focused(), "focused");
        // The day is read after the keys, so this is the child for the day they led to.
        QAccessibleInterface *chosen = iface->child(form.Calendar->Day() - 1);
        QVERIFY(chosen->state().focused && chosen->state().selected);
        QCOMPARE(iface->indexOfChild(chosen), form.Calendar->Day() - 1);
        // Nothing of the table's own: no cell told.
        for (const QString &e : spy.events)
            QVERIFY2(!e.contains(QStringLiteral(" Cell ")) && !e.startsWith(QStringLiteral("SelectionAdd")), qPrintable(e));
    }

    void calendarGrid()
    {
        MonthCalendar calendar;
        // Weeks begin on Sunday, so a month starting on Thursday leaves four blank cells first,
        // and its 29 days end in the fifth row. The sixth row is still there, wholly blank.
        calendar.setDate(QDate(2024, 2, 10)); // the 1st a Thursday, 29 days
        QCOMPARE(calendar.columnCount(), 7);
        QCOMPARE(calendar.rowCount(), 6);
        QStringList header;
        for (int column = 0; column < 7; ++column)
            header << calendar.horizontalHeaderItem(column)->text();
        QStringList sundayFirst;
        // Qt numbers the days from Monday, 1, to Sunday, 7, so a Sunday-first header takes 7 and
        // then 1 to 6. The names come from the current locale here as in the calendar, and the
        // test does not depend on the language.
        for (int d : {7, 1, 2, 3, 4, 5, 6})
            sundayFirst << QLocale().dayName(d, QLocale::ShortFormat);
        QCOMPARE(header, sundayFirst);

        QStringList grid;
        for (int row = 0; row < 6; ++row) {
            QStringList week;
            for (int column = 0; column < 7; ++column) {
                const QTableWidgetItem *cell = calendar.item(row, column);
                // A blank cell must be neither selectable nor enabled, and a day must be both;
                // otherwise a click or key could land on a cell with no date.
                const bool pickable = cell->flags() & Qt::ItemIsSelectable && cell->flags() & Qt::ItemIsEnabled;
                QVERIFY(pickable == !cell->text().isEmpty());
                week << (cell->text().isEmpty() ? QStringLiteral(".") : cell->text());
            }
            grid << week.join(QLatin1Char(' '));
        }
        QCOMPARE(grid, (QStringList{". . . . 1 2 3", "4 5 6 7 8 9 10", "11 12 13 14 15 16 17",
                                    "18 19 20 21 22 23 24", "25 26 27 28 29 . .", ". . . . . . ."}));
        QCOMPARE(calendar.currentItem()->text(), QStringLiteral("10"));
    }

    void calendarPick()
    {
        MonthCalendar calendar;
        calendar.setDate(QDate(2024, 2, 10));
        // The same size the calendar has in the dialog. The clicks are aimed at the centre of
        // cells, so the widget has to be laid out and shown before their rectangles are read.
        calendar.resize(238, 81);
        showActive(calendar);
        const auto click = [&](int row, int column) {
            // An item view takes its mouse events on the viewport, and visualItemRect() gives
            // positions within it.
            QTest::mouseClick(calendar.viewport(), Qt::LeftButton, {},
                              calendar.visualItemRect(calendar.item(row, column)).center());
        };
        // A click on a blank cell must change neither the date nor the current cell. Checking both
        // matters, as a highlight that moved alone would no longer match the date.
        click(0, 0); // blank, before the 1st
        QCOMPARE(calendar.date(), QDate(2024, 2, 10));
        QCOMPARE(calendar.currentItem()->text(), QStringLiteral("10"));
        // The fourth row begins with the 18th on Sunday, so column 2 is the 20th.
        click(3, 2); // 20
        QCOMPARE(calendar.date(), QDate(2024, 2, 20));
        click(4, 6); // blank, after the 29th
        QCOMPARE(calendar.date(), QDate(2024, 2, 20));
        QCOMPARE(calendar.currentItem()->text(), QStringLiteral("20"));
    }

    // Left and Right move by one day, Up and Down by seven, Home and End to the ends of the month.
    // A move that would leave the month is dropped, not shortened: Down from the 27th would be 34,
    // so the day stays 27 and does not become 29.
    void calendarKeys_data()
    {
        QTest::addColumn<int>("day"); // in February 2024
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("after");
        QTest::newRow("Right") << 10 << int(Qt::Key_Right) << 11;
        QTest::newRow("Left") << 10 << int(Qt::Key_Left) << 9;
        QTest::newRow("Down") << 10 << int(Qt::Key_Down) << 17;
        QTest::newRow("Up") << 10 << int(Qt::Key_Up) << 3;
        QTest::newRow("Home") << 10 << int(Qt::Key_Home) << 1;
        QTest::newRow("End") << 10 << int(Qt::Key_End) << 29;
        QTest::newRow("Left from the 1st") << 1 << int(Qt::Key_Left) << 1;
        QTest::newRow("Right from the 29th") << 29 << int(Qt::Key_Right) << 29;
        QTest::newRow("Down past the end") << 27 << int(Qt::Key_Down) << 27;
        QTest::newRow("Up before the 1st") << 3 << int(Qt::Key_Up) << 3;
    }

    void calendarKeys()
    {
        QFETCH(int, day);
        QFETCH(int, key);
        MonthCalendar calendar;
        calendar.setDate(QDate(2024, 2, day));
        // The key is sent straight to the calendar, which needs neither the focus nor to be shown
        // for this.
        QTest::keyClick(&calendar, Qt::Key(key));
        QTEST(calendar.Day(), "after");
        QCOMPARE(calendar.currentItem()->text(), QString::number(calendar.Day()));
    }

    // The setters do not adjust the day, unlike the dialog's month list and year spinner: 31
    // January to April fails, since April has no 31st, while March takes it. 29 February goes to
    // 2028, a leap year, but not to 2025. Years 0 and 10000 lie just outside the range of 1 to
    // 9999.
    void calendarSetters_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<QDate>("to"); // invalid: fails, the date stays
        QTest::newRow("31 January to April") << QDate(2024, 1, 31) << "month" << 4 << QDate();
        QTest::newRow("31 January to February") << QDate(2024, 1, 31) << "month" << 2 << QDate();
        QTest::newRow("31 January to March") << QDate(2024, 1, 31) << "month" << 3 << QDate(2024, 3, 31);
        QTest::newRow("month 13") << QDate(2024, 1, 15) << "month" << 13 << QDate();
        QTest::newRow("29 February to 2025") << QDate(2024, 2, 29) << "year" << 2025 << QDate();
        QTest::newRow("29 February to 2028") << QDate(2024, 2, 29) << "year" << 2028 << QDate(2028, 2, 29);
        QTest::newRow("year 10000") << QDate(2024, 1, 15) << "year" << 10000 << QDate();
        QTest::newRow("year 0") << QDate(2024, 1, 15) << "year" << 0 << QDate();
        QTest::newRow("day 31 in April") << QDate(2024, 4, 30) << "day" << 31 << QDate();
        QTest::newRow("day 29 in February 2024") << QDate(2024, 2, 1) << "day" << 29 << QDate(2024, 2, 29);
    }

    void calendarSetters()
    {
        QFETCH(QDate, from);
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(QDate, to);
        MonthCalendar calendar;
        calendar.setDate(from);
        // Wrapped in a lambda so that the same call serves both the good rows and the exception
        // check. A field that is neither "day" nor "month" sets the year.
        const auto set = [&] {
            if (field == QLatin1String("day"))
                calendar.setDay(value);
            else if (field == QLatin1String("month"))
                calendar.setMonth(value);
            else
                calendar.setYear(value);
        };
        if (to.isValid()) {
            set();
            QCOMPARE(calendar.date(), to);
        } else {
            // A refused value must throw and leave the old date whole, not a date with one part
            // changed.
            QVERIFY_THROWS_EXCEPTION(PlatformError, set());
            QCOMPARE(calendar.date(), from);
        }
        // Checked after success and failure alike: the highlighted cell must be the day of the
        // date held.
        QCOMPARE(calendar.currentItem()->text(), QString::number(calendar.Day()));
    }
};

// Makes a main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
