// Every caption of every window the clock opens fits its control at the designed size, in the
// face the program draws it in: measured against the room the style leaves for text.
#include "alarms/ReminderBox.h"
#include "alarms/U_alarm.h"
#include "alarms/U_settings.h"
#include "CaptionFit.h"
#include "clock/U_clock.h"
#include "controls/ErrorBox.h"
#include "controls/MarginMenu.h"
#include "desktop/DesignFonts.h"
#include "dialogs/U_Nastr.h"
#include "dialogs/Unit2.h"
#include "platform/TimeSource.h"
#include "RecordingPlayer.h"
#include "schedule/AlarmSchedule.h"
#include "schedule/Reminder.h"
#include "schedule/TAlarm.h"
#include "settings/ClockSettings.h"
#include "TestKit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The alarm list with one alarm of each repeat rule, the longest message the list shows whole.
constexpr char Alarms[] = "[Global Options]\nAlarmCount=3\n"
                          "[Alarm1]\nMessage=Позвонить маме\nTime=19:30\nPlaySound=1\nRecurring=0\n"
                          "[Alarm2]\nMessage=Вынести мусор\nTime=08:15\nPlaySound=0\nRecurring=2\n"
                          "[Alarm3]\nMessage=Зубной врач\nTime=10:40\nPlaySound=1\nRecurring=8\nDate=21.12.2026\n";

} // namespace

// Each slot opens one or two windows and hands them to check(), which measures their captions and
// fails the slot if one overflows. initTestCase() runs before the other slots and gives them the
// same alarms, clock time and fonts, so the measured texts do not depend on the machine's own
// settings or the hour.
class TestCaptions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    // Lists every control checked and fails on each that does not hold its text.
    static void check(const QString &window, QWidget *w)
    {
        const std::vector<CaptionFit> fits = captionFits(w);
        // A window yielding no captions would otherwise pass with nothing measured.
        QVERIFY2(!fits.empty(), qPrintable(window + QStringLiteral(": no caption found")));
        QStringList overflowing;
        for (const CaptionFit &f : fits) {
            const QString line = QStringLiteral("%1: %2 \"%3\" needs %4 x %5 of %6 x %7")
                                     .arg(window, f.control, f.text)
                                     .arg(f.neededWidth)
                                     .arg(f.neededHeight)
                                     .arg(f.availableWidth)
                                     .arg(f.availableHeight);
            // Fitting captions are logged too, and the failure waits until the loop ends, so one
            // run lists every overflow in the window.
            qInfo("%s%s", f.fits() ? "fits: " : "DOES NOT FIT: ", qPrintable(line));
            if (!f.fits())
                overflowing << line;
        }
        // A failed QVERIFY2 returns from check() only: the calling slot goes on to its next
        // window, though the test is already marked as failed.
        QVERIFY2(overflowing.isEmpty(), qPrintable(overflowing.join(QLatin1Char('\n'))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any window or schedule exists, so that paths looked up later fall inside the
        // temporary directory.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        freshState(m_config.path() + QStringLiteral("/state"));
        QDir().mkpath(m_config.path() + QStringLiteral("/tiktak"));
        QFile f(m_config.path() + QStringLiteral("/tiktak/Alarms.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Alarms);
        f.close();
        // A fixed moment, a week before the dated alarm of 21.12.2026.
        TimeSource::set([] { return QDateTime(QDate(2026, 12, 14), QTime(12, 34, 58)); });
        // tools/font_widths.py measures other faces in place of the designed sans this way.
        if (const QString face = qEnvironmentVariable("TIKTAK_TEST_SANS"); !face.isEmpty()) {
            // The returned font is dropped. The call comes first so that any substitutions it
            // registers are in place before the loop replaces them.
            DesignFonts::font(QString());
            for (const char *designed : {"MS Sans Serif", "Arial"}) {
                // insertSubstitution adds to the end of the family's list, so an earlier
                // substitute left there would still be preferred to the face under test.
                QFont::removeSubstitutions(QString::fromLatin1(designed));
                QFont::insertSubstitution(QString::fromLatin1(designed), face);
            }
        }
    }

    void clockAndMenu()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.show();
        // Called directly rather than waiting for the timer: the readout then holds 12:34 and 58
        // when it is measured.
        clock.Timer1Timer();
        check(QStringLiteral("clock"), &clock);
        check(QStringLiteral("menu"), clock.RxPopupMenu1);
    }

    void alarmList()
    {
        AlarmSchedule schedule;
        TForm1 list(schedule);
        list.show();
        check(QStringLiteral("alarm list"), &list);
    }

    void alarmEditor()
    {
        TSettingsForm editor;
        editor.show();
        check(QStringLiteral("alarm editor"), &editor);
        // The group's title naming a rule of the alarm's own, the longest there is.
        TAlarm never;
        // 65535 is 0xFFFF, all sixteen low bits set.
        never.Recurring = 65535;
        TSettingsForm kept;
        kept.AlarmToForm(never);
        kept.show();
        check(QStringLiteral("alarm editor, a rule it does not offer"), &kept);
    }

    void optionsAndAbout()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        TF_Nastr options(ClockSettings::instance(), &clock);
        options.show();
        check(QStringLiteral("options"), &options);
        TForm2 about;
        about.show();
        check(QStringLiteral("about"), &about);
    }

    void reminderAndErrorBoxes()
    {
        ReminderBox::show(Reminder::of(QStringLiteral("Позвонить маме"), false));
        QMessageBox *reminder = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // The box is searched for among the top-level windows, and hidden message boxes are
            // passed over.
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                reminder = box;
        }
        QVERIFY(reminder);
        check(QStringLiteral("reminder box"), reminder);
        reminder->close();

        bool checked = false;
        // Queued before showNow(), which returns only after the box closes: the lambda runs in the
        // box's own event loop, and its captures by reference stay valid because this slot is
        // still waiting there.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *box = QApplication::activeModalWidget();
            check(QStringLiteral("error box"), box);
            checked = true;
            box->close();
        });
        ErrorBox::showNow(QStringLiteral("Unable to write to Alarms.ini"));
        // Shows that the lambda reached the box. A caption that overflows is reported by check()
        // itself and still leaves this true.
        QVERIFY(checked);
    }
};

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
