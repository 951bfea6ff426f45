// The main window offscreen: the announcement scheduler, the say-time command, the settings
// file, the error box, dragging.
#include "alarms/ReminderBox.h"
#include "clock/Kroz1_Image.h"
#include "clock/U_clock.h"
#include "controls/EllipseShape.h"
#include "controls/ErrorBox.h"
#include "controls/GlyphLabel.h"
#include "controls/LedLabel.h"
#include "controls/MarginMenu.h"
#include "controls/PaintBox.h"
#include "platform/PlatformError.h"
#include "platform/Rounding.h"
#include "platform/TimeSource.h"
#include "RecordingPlayer.h"
#include "schedule/AlarmSchedule.h"
#include "settings/ClockSettings.h"
#include "TestKit.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QFile>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

QDateTime at(const char *hhmmss)
{
    return QDateTime(QDate(2026, 12, 13), QTime::fromString(QString::fromLatin1(hhmmss), QStringLiteral("hh:mm:ss")));
}

} // namespace

class TestClock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_errors;

    QString settingsPath() const { return m_config.path() + QStringLiteral("/tiktak/lum_Clock.INI"); }

    void writeSettings(const QByteArray &text)
    {
        QDir().mkpath(m_config.path() + QStringLiteral("/tiktak"));
        QFile f(settingsPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        ErrorBox::setSink([this](const QString &text) { m_errors << text; });
    }

    void init()
    {
        m_errors.clear();
        QFile::remove(settingsPath());
        TimeSource::set({});
    }

    // Ticks every 10 s from 11:59:55 to 13:00:55; lists the ticks that announced.
    void schedulerOncePerMark_data()
    {
        QTest::addColumn<bool>("n151");
        QTest::addColumn<bool>("n301");
        QTest::addColumn<bool>("n8");
        QTest::addColumn<QStringList>("announced");
        const QStringList quarters{"12:00:05", "12:15:05", "12:30:05", "12:45:05", "13:00:05"};
        QTest::newRow("all") << true << true << true << quarters;
        QTest::newRow("15 only") << true << false << false << quarters;
        QTest::newRow("30 only") << false << true << false << QStringList{"12:00:05", "12:30:05", "13:00:05"};
        QTest::newRow("hour only") << false << false << true << QStringList{"12:00:05", "13:00:05"};
        QTest::newRow("none") << false << false << false << QStringList{};
    }

    void schedulerOncePerMark()
    {
        QFETCH(bool, n151);
        QFETCH(bool, n301);
        QFETCH(bool, n8);
        QFETCH(QStringList, announced);
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.N151->setChecked(n151);
        clock.N301->setChecked(n301);
        clock.N8->setChecked(n8);
        QStringList ticks;
        for (QDateTime t = at("11:59:55"); t <= at("13:00:55"); t = t.addSecs(10)) {
            setNow(t);
            const qsizetype before = player.pieces().size();
            clock.Timer3Timer();
            if (player.pieces().size() != before)
                ticks << t.toString(QStringLiteral("hh:mm:ss"));
        }
        QCOMPARE(ticks, announced);
        if (!announced.isEmpty()) // the 12:00 mark: двенадцать часов ноль минут
            QCOMPARE(player.pieces().mid(0, 5), (QStringList{"550-860", "4080-4520", "6250-6980", "0-250", "7230-7900"}));
    }

    // The latch is set before speaking: a voice that fails is reported once per mark.
    void failureReportedOncePerMark()
    {
        RecordingPlayer player;
        player.failing = true;
        TF_clock clock(&player);
        for (const char *t : {"12:00:05", "12:00:15", "12:00:55", "12:01:05", "12:15:05", "12:15:15"}) {
            setNow(at(t));
            ErrorBox::guard([&] { clock.Timer3Timer(); });
        }
        QCOMPARE(m_errors, (QStringList{"No MCI device open.", "No MCI device open."}));
    }

    void sayTimeFromTheMenuLeavesThePictures()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        const QList<TKroz1_Image *> buttons = clock.findChildren<TKroz1_Image *>();
        QCOMPARE(buttons.size(), 5);
        QList<QImage> before;
        for (TKroz1_Image *b : buttons)
            before << b->picture().copy();
        setNow(at("09:41:30"));
        clock.N2->trigger();
        QCOMPARE(player.pieces(), (QStringList{"2900-3330", "6250-6980", "5200-5650", "250-620", "7230-7900", "6980-7050"}));
        for (int i = 0; i < buttons.size(); ++i)
            QVERIFY(buttons[i]->picture() == before[i]);
        QVERIFY(m_errors.isEmpty());
    }

    // A press inverts the say-time button; the command inverts it back between hour and minute.
    void sayTimeButtonComesBackBetweenHourAndMinute()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.Kroz1_Image2->setPicture(QImage(QStringLiteral(":/pictures/face_digital.png")).convertToFormat(QImage::Format_RGB32));
        const QImage normal = clock.Kroz1_Image2->picture().copy();
        QStringList looks;
        player.onPiece = [&](qint32, qint32) {
            looks << (clock.Kroz1_Image2->picture() == normal ? QStringLiteral("normal") : QStringLiteral("inverted"));
        };
        setNow(at("21:05:00"));
        clock.Kroz1_Image4MouseDown(clock.Kroz1_Image2);
        Q_EMIT clock.Kroz1_Image2->OnClick(clock.Kroz1_Image2);
        // двадцать один час | пять минут
        QCOMPARE(looks, (QStringList{"inverted", "inverted", "inverted", "normal", "normal"}));

        // A screen reader's press is a whole click: the button ends as it began.
        clock.Kroz1_Image2->click();
        QCOMPARE(clock.Kroz1_Image2->picture(), normal);

        // A scheduled announcement leaves the button alone.
        looks.clear();
        clock.SaidFlag = 5;
        clock.BitBtn1Click(clock.Kroz1_Image2);
        QCOMPARE(looks.count(QStringLiteral("normal")), 5);
    }

    void colorEffectNeedsAPictureButton()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        try {
            TF_clock::ColorEffect(clock.N2, 1);
            QFAIL("no error");
        } catch (const PlatformError &e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid class typecast"));
        }
    }

    void toggleFlipsOnlyItsItem()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.N301->trigger();
        QVERIFY(clock.N151->isChecked() && !clock.N301->isChecked() && clock.N8->isChecked());
        clock.N301->trigger();
        QVERIFY(clock.N301->isChecked());
    }

    void settingsRead_data()
    {
        const QPoint centre = TF_clock::defaultPosition();
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QString>("checks"); // 15_ 30_ 1_ digital analog
        QTest::newRow("no file") << QByteArray() << centre << "11110";
        QTest::newRow("stored") << QByteArray("[Posit_Form]\nleft=10\nTop=20\n[Check_alarm]\n1_=0\n15_=1\n30_=0\n")
                                << QPoint(10, 20) << "10010";
        QTest::newRow("neither face") << QByteArray("[Check_digital]\ndigital=0\nanalog=0\n") << centre << "11100";
        QTest::newRow("both faces: analog wins") << QByteArray("[Check_digital]\ndigital=1\nanalog=1\n") << centre << "11101";
        QTest::newRow("any non-zero is true") << QByteArray("[Check_alarm]\n15_=7\n30_=-1\n1_=0x0\n") << centre << "11010";
        QTest::newRow("wholly off screen") << QByteArray("[Posit_Form]\nleft=-5000\nTop=20\n") << centre << "11110";
        QTest::newRow("partly on screen") << QByteArray("[Posit_Form]\nleft=-100\nTop=-50\n") << QPoint(-100, -50) << "11110";
    }

    void readout_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("seconds");
        QTest::newRow("morning") << "09:05:07" << "09:05" << "07";
        QTest::newRow("last second") << "23:59:59" << "23:59" << "59";
        QTest::newRow("midnight") << "00:00:00" << "00:00" << "00";
    }

    void readout()
    {
        QFETCH(QString, time);
        QFETCH(QString, caption);
        QFETCH(QString, seconds);
        RecordingPlayer player;
        TF_clock clock(&player);
        setNow(at(time.toLatin1().constData()));
        clock.Timer1Timer();
        QCOMPARE(clock.LMDLEDLabel1->caption(), caption);
        QCOMPARE(clock.Label1->text(), seconds);
    }

    // The clock's accessible name is the program's name and the time, on both faces, and the
    // dial's is the time: changed once a minute, when the minute shown changes, and never by the
    // seconds, so that a screen reader is not kept busy every second.
    void nameCarriesTheTime_data()
    {
        QTest::addColumn<bool>("digital");
        QTest::newRow("digital") << true;
        QTest::newRow("analog") << false;
    }
    void nameCarriesTheTime()
    {
        QFETCH(bool, digital);
        RecordingPlayer player;
        TF_clock clock(&player);
        setNow(at("10:08:37"));
        digital ? clock.N10->trigger() : clock.N9->trigger();
        const auto tick = [&] { digital ? clock.Timer1Timer() : clock.Timer4Timer(); };
        tick();
        QCOMPARE(clock.accessibleName(), QStringLiteral("Тиктаковорчалька, 10:08"));
        QCOMPARE(clock.windowTitle(), QStringLiteral("F_clock")); // the caption scripts look for stays
        QVERIFY(!clock.accessibleDescription().isEmpty());
        if (!digital)
            QCOMPARE(clock.Clock->accessibleName(), QStringLiteral("10:08"));

        // Qt tells a screen reader of a name when it changes: the names stay the same through the
        // minute, and the seconds' label has none that follows its text (a screen reader reads the
        // text when it looks).
        const auto names = [&] {
            return QStringList{clock.accessibleName(), clock.LMDLEDLabel1->accessibleName(),
                               clock.Clock->accessibleName(), clock.Label1->accessibleName()};
        };
        const QStringList atFirst = names();
        for (const char *t : {"10:08:38", "10:08:39", "10:08:59"}) {
            setNow(at(t));
            tick();
            QCOMPARE(names(), atFirst);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(clock.Label1)->role(), QAccessible::StaticText);
        QCOMPARE(QAccessible::queryAccessibleInterface(clock.Label1)->text(QAccessible::Name), clock.Label1->text());
        if (digital)
            QCOMPARE(clock.Label1->text(), QStringLiteral("59"));
        setNow(at("10:09:00"));
        tick();
        QCOMPARE(clock.accessibleName(), QStringLiteral("Тиктаковорчалька, 10:09"));
        QCOMPARE(digital ? clock.LMDLEDLabel1->accessibleName() : clock.Clock->accessibleName(), QStringLiteral("10:09"));
        QCOMPARE(clock.Label1->accessibleName(), atFirst.last());
    }

    // Every command from the keyboard: the focus on the say-time button when the clock is
    // activated, Tab along the picture buttons, Space and Return pressing them, the menu from
    // Shift+F10 and from the menu key at every press, on its first item.
    void keyboardPath()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        QWidget alarms;
        clock.Form1 = &alarms;
        clock.show();
        QApplication::setActiveWindow(&clock);
        QVERIFY(QTest::qWaitForWindowActive(&clock));
        QCOMPARE(QApplication::focusWidget(), clock.Kroz1_Image2);
        QList<QWidget *> visited;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        QCOMPARE(visited, (QList<QWidget *>{clock.Kroz1_Image4, clock.Kroz1_Image1, clock.Kroz1_Image5,
                                            clock.Kroz1_Image3, clock.Kroz1_Image2}));
        QTest::keyClick(clock.Kroz1_Image2, Qt::Key_Space);
        QVERIFY(!player.pieces().isEmpty()); // the time said
        clock.Kroz1_Image4->setFocus(Qt::TabFocusReason);
        QTest::keyClick(clock.Kroz1_Image4, Qt::Key_Return);
        QVERIFY(alarms.isVisible());
        alarms.hide();
        QApplication::setActiveWindow(&clock);
        QVERIFY(QTest::qWaitForWindowActive(&clock));

        // The menu key reaches the widget with Qt's focus, as Qt's window hands it on.
        const auto menuKey = [] {
            QWidget *to = QApplication::focusWidget();
            QVERIFY(to);
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), to->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(to, &event);
        };
        for (const auto &open : std::initializer_list<std::function<void()>>{
                 menuKey, [&] { QTest::keyClick(&clock, Qt::Key_F10, Qt::ShiftModifier); }}) {
            open();
            QTRY_VERIFY(clock.RxPopupMenu1->isVisible());
            QCOMPARE(clock.RxPopupMenu1->activeAction(), clock.N2);
            // A command chosen with Return: the 15 minutes' tick, three items below.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(clock.RxPopupMenu1, Qt::Key_Down);
            const bool before = clock.N151->isChecked();
            QTest::keyClick(clock.RxPopupMenu1, Qt::Key_Return);
            QTRY_VERIFY(!clock.RxPopupMenu1->isVisible());
            QCOMPARE(clock.N151->isChecked(), !before);
            // The keyboard is the clock's again: the menu key opens the menu once more.
            QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == &clock);
            menuKey();
            QTRY_VERIFY(clock.RxPopupMenu1->isVisible());
            QTest::keyClick(clock.RxPopupMenu1, Qt::Key_Escape);
            QTRY_VERIFY(!clock.RxPopupMenu1->isVisible());
        }
        clock.Form1 = nullptr;
    }

    // The keyboard focus comes back to the clock when the options dialog, the about box or the
    // alarm list closes, and goes to it on bringForward (a second start, the bus's Activate),
    // from another window that had it.
    void focusComesBack()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        QWidget alarms;
        clock.Form1 = &alarms;
        clock.show();
        const auto activate = [](QWidget *w) {
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowActive(w));
        };
        activate(&clock);
        for (const auto &open : std::initializer_list<std::function<void()>>{[&] { clock.Kroz1_Image1Click(); },
                                                                           [&] { clock.Kroz1_Image5Click(); }}) {
            QTimer::singleShot(100, [] {
                if (QWidget *dialog = QApplication::activeModalWidget())
                    QTest::keyClick(dialog, Qt::Key_Escape);
            });
            open();
            QTRY_COMPARE(QApplication::activeWindow(), &clock);
        }
        clock.Kroz1_Image4Click();
        QTRY_COMPARE(QApplication::activeWindow(), &alarms);
        alarms.hide();
        QTRY_COMPARE(QApplication::activeWindow(), &clock);

        QWidget other;
        other.show();
        activate(&other);
        clock.bringForward();
        QTRY_COMPARE(QApplication::activeWindow(), &clock);
        clock.Form1 = nullptr;
    }

    // The say-time picture sits over the seconds' last columns: it must leave them to the digits.
    void secondsShowThroughTheSayTimePicture_data()
    {
        QTest::addColumn<QString>("time");
        QTest::newRow("58") << "12:34:58";
        QTest::newRow("00") << "07:00:00";
    }

    void secondsShowThroughTheSayTimePicture()
    {
        QFETCH(QString, time);
        RecordingPlayer player;
        TF_clock clock(&player);
        setNow(at(time.toLatin1().constData()));
        clock.show();
        clock.Timer1Timer();
        const QRect over = clock.Label1->geometry() & clock.Kroz1_Image2->geometry();
        QVERIFY(!over.isEmpty());
        const QImage with = clock.grab(over).toImage();
        clock.Kroz1_Image2->hide();
        const QImage without = clock.grab(over).toImage();
        // The digit reaches into those columns, so a picture pixel there would hide part of it.
        QSet<QRgb> colours;
        for (int y = 0; y < over.height(); ++y)
            for (int x = 0; x < over.width(); ++x)
                colours << without.pixel(x, y);
        QVERIFY2(colours.size() > 1, "no digit under the picture");
        for (int y = 0; y < over.height(); ++y)
            for (int x = 0; x < over.width(); ++x)
                QVERIFY2(with.pixel(x, y) == without.pixel(x, y),
                         qPrintable(QStringLiteral("picture pixel over the seconds at %1,%2").arg(over.x() + x).arg(over.y() + y)));
    }

    // Each face: its size, controls, timer, picture and outline; switching back restores all.
    void faces()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        setNow(at("10:08:30"));
        clock.show();
        QCOMPARE(clock.size(), QSize(187, 40));
        clock.Timer1Timer();
        clock.N9->trigger();
        QVERIFY(clock.N9->isChecked() && !clock.N10->isChecked());
        QCOMPARE(clock.size(), QSize(187, 132));
        QVERIFY(clock.Clock->isVisible() && clock.Shape2->isVisible() && !clock.LMDLEDLabel1->isVisible());
        QVERIFY(clock.Timer4->isActive() && !clock.Timer1->isActive());
        QCOMPARE(clock.Kroz1_Image2->picture(), clock.ImageList1.at(0).convertToFormat(QImage::Format_RGB32));
        QCOMPARE(clock.Kroz1_Image2->size(), QSize(48, 26));
        // The dial on the left, the strip along the top from x = 50, the bite out of both.
        for (const auto &[point, inside] : std::initializer_list<std::pair<QPoint, bool>>{
                 {{64, 64}, true}, {{60, 20}, true}, {{130, 20}, true}, {{150, 60}, false},
                 {{5, 125}, false}, {{170, 10}, false}, {{186, 2}, true}, {{64, 130}, false}})
            QVERIFY2(clock.mask().contains(point) == inside, qPrintable(QStringLiteral("analog %1,%2").arg(point.x()).arg(point.y())));
        // The readout keeps the last time it showed while the dial is up.
        setNow(at("10:09:30"));
        QCOMPARE(clock.LMDLEDLabel1->caption(), QStringLiteral("10:08"));

        clock.N10->trigger();
        QVERIFY(clock.N10->isChecked() && !clock.N9->isChecked());
        QCOMPARE(clock.size(), QSize(187, 40));
        QVERIFY(!clock.Clock->isVisible() && clock.LMDLEDLabel1->isVisible() && clock.Label1->isVisible());
        QVERIFY(clock.Timer1->isActive() && !clock.Timer4->isActive());
        QCOMPARE(clock.Kroz1_Image2->picture(), clock.ImageList1.at(1).convertToFormat(QImage::Format_RGB32));
        for (const auto &[point, inside] : std::initializer_list<std::pair<QPoint, bool>>{
                 {{10, 20}, true}, {{100, 35}, true}, {{1, 1}, false}, {{170, 10}, false}, {{150, 38}, false}})
            QVERIFY2(clock.mask().contains(point) == inside, qPrintable(QStringLiteral("digital %1,%2").arg(point.x()).arg(point.y())));
    }

    // Both faces wake once a second, just after the second begins, and show it then.
    void facesFollowTheSecond()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.show();
        for (SecondTimer *face : {clock.Timer1, clock.Timer4}) {
            if (face == clock.Timer4)
                clock.N9->trigger();
            int ticks = 0;
            QList<int> lateMs;
            const auto conn = connect(face, &SecondTimer::timeout, this, [&] {
                ++ticks;
                lateMs << QTime::currentTime().msec();
            });
            QTest::qWait(3500);
            disconnect(conn);
            // Aimed at each second after the first tick: at most one more than the seconds passed.
            QVERIFY2(ticks >= 3 && ticks <= 5, qPrintable(QStringLiteral("%1 ticks in 3.5 s").arg(ticks)));
            lateMs.removeFirst();
            for (int ms : lateMs)
                QVERIFY2(ms < 60, qPrintable(QStringLiteral("a tick %1 ms into its second").arg(ms)));
        }
    }

    // The face, the announcement scheduler and the alarm checks wake the program once a second
    // between them: each of their timeouts comes in the same pass as a face tick, not on a wake-up
    // of its own. A timeout that runs an event loop of its own (as a speech does) holds up none
    // of the others, and is not entered again meanwhile.
    void timersShareOneWakeUp()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        QTemporaryDir files;
        AlarmSchedule alarms(files.filePath(QStringLiteral("Alarms.ini")), files.filePath(QStringLiteral("reminders")));
        alarms.start();
        clock.show();
        QElapsedTimer running;
        running.start();
        QList<qint64> faceTicks, otherTicks;
        int depth = 0, deepest = 0, facesWhileNested = 0;
        connect(clock.Timer1, &SecondTimer::timeout, this, [&] {
            faceTicks << running.nsecsElapsed();
            facesWhileNested += depth > 0;
        });
        connect(alarms.checkTimer(), &SecondTimer::timeout, this, [&] { otherTicks << running.nsecsElapsed(); });
        // The speech starts at the third tick and ends half-way to the sixth; the alarm checks,
        // which come after it in each pass, go on in the nested loop's ticks and do not get the
        // third tick late once it ends.
        alarms.checkTimer()->setInterval(1000);
        clock.Timer3->setInterval(3000);
        connect(clock.Timer3, &SecondTimer::timeout, this, [&] {
            otherTicks << running.nsecsElapsed();
            deepest = std::max(deepest, ++depth);
            QEventLoop speech;
            QTimer::singleShot(2500, &speech, &QEventLoop::quit);
            speech.exec();
            --depth;
        });
        QTest::qWait(7500);
        QVERIFY2(faceTicks.size() >= 6, qPrintable(QStringLiteral("%1 face ticks").arg(faceTicks.size())));
        QVERIFY(otherTicks.size() >= 3);
        for (qint64 other : otherTicks) {
            const bool withAFace = std::any_of(faceTicks.begin(), faceTicks.end(),
                                               [other](qint64 face) { return std::abs(other - face) < 5'000'000; });
            QVERIFY2(withAFace, qPrintable(QStringLiteral("a timeout %1 ms from any face tick").arg(other / 1'000'000)));
        }
        QCOMPARE(deepest, 1);
        QVERIFY2(facesWhileNested >= 2, qPrintable(QStringLiteral("%1 face ticks in the nested loop").arg(facesWhileNested)));
    }

    // The dial is painted when it appears; the ticks repaint it only when a hand moved.
    void dialRepaintsOnlyWhenHandsMove()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        setNow(at("03:00:00"));
        clock.show();
        clock.N9->trigger();
        int paints = 0;
        struct Counter : QObject
        {
            int *n;
            QRegion painted;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint) {
                    ++*n;
                    painted |= static_cast<QPaintEvent *>(e)->region();
                }
                return false;
            }
        } counter;
        counter.n = &paints;
        clock.Clock->installEventFilter(&counter);
        QCoreApplication::processEvents();
        QVERIFY(paints >= 1);
        // The hour hand at three o'clock, the minute hand up.
        QCOMPARE(clock.Clock->image().pixelColor(75, 60), QColor(Qt::black));
        QCOMPARE(clock.Clock->image().pixelColor(60, 40), QColor(Qt::black));
        paints = 0;
        clock.Timer4Timer();
        QCoreApplication::processEvents();
        QCOMPARE(paints, 0);
        // A second later only the part the second hand swept is repainted, and every pixel that
        // changed lies in it.
        const QImage before = clock.Clock->image();
        counter.painted = QRegion();
        setNow(at("03:00:01"));
        clock.Timer4Timer();
        QCoreApplication::processEvents();
        QCOMPARE(paints, 1);
        const QImage after = clock.Clock->image();
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    ++changed;
                    QVERIFY2(counter.painted.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1,%2 changed unpainted").arg(x).arg(y)));
                }
        QVERIFY(changed > 0);
        const QRect box = counter.painted.boundingRect();
        QVERIFY2(box.width() * box.height() < 120 * 120 / 3, qPrintable(QStringLiteral("repainted %1 x %2").arg(box.width()).arg(box.height())));
    }

    void settingsRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(QPoint, position);
        QFETCH(QString, checks);
        if (!file.isNull())
            writeSettings(file);
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.show();
        QCOMPARE(clock.pos(), position);
        QString got;
        for (QAction *a : {clock.N151, clock.N301, clock.N8, clock.N10, clock.N9})
            got += a->isChecked() ? u'1' : u'0';
        QCOMPARE(got, checks);
        QCOMPARE(clock.ActivatedMark, quint16(8));
        QCOMPARE(clock.size(), checks[3] == u'1' ? QSize(187, 40) : QSize(187, 132)); // the face shown

        // Later activations do not read the file again (it is followed on its own, once it has
        // settled: tst_clocksettings).
        writeSettings("[Check_alarm]\n1_=0\n15_=0\n30_=0\n");
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&clock, &activate);
        QCOMPARE(clock.N151->isChecked(), checks[0] == u'1');
    }

    // A place off every screen (a monitor unplugged since) is not used, nor written over: a
    // change of another setting and the exit leave it in the file, and only the window moved
    // puts another there.
    void placeOffScreenKept()
    {
        writeSettings("[Posit_Form]\nleft=-5000\nTop=20\n[Check_alarm]\n15_=1\n");
        const auto lines = [this] {
            QFile f(settingsPath());
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n') : QStringList();
        };
        {
            RecordingPlayer player;
            TF_clock clock(&player);
            clock.show();
            QCOMPARE(clock.pos(), TF_clock::defaultPosition());
            QTest::qWait(ClockSettings::WriteDelayMs + 300);
            clock.N151->setChecked(false);
            QTRY_VERIFY_WITH_TIMEOUT(lines().contains(QStringLiteral("15_=0")), ClockSettings::WriteDelayMs + 1000);
            QVERIFY(lines().contains(QStringLiteral("left=-5000")));
        }
        QVERIFY(lines().contains(QStringLiteral("left=-5000")));
        QVERIFY(lines().contains(QStringLiteral("Top=20")));
        {
            RecordingPlayer player;
            TF_clock clock(&player);
            clock.show();
            clock.move(33, 44);
            QTRY_VERIFY_WITH_TIMEOUT(lines().contains(QStringLiteral("left=33")), ClockSettings::WriteDelayMs + 1000);
            QVERIFY(lines().contains(QStringLiteral("Top=44")));
        }
        QCOMPARE(m_errors, QStringList{});
    }

    // The menu's ticks, the face, the transparency and the announcements follow the settings,
    // whoever changes them; a tick from the menu is a setting. A clock starts from a first start's
    // values until it reads the file, whatever an earlier clock left.
    void followsTheSettings()
    {
        ClockSettings &settings = ClockSettings::instance();
        settings.setEvery15(false);
        settings.setFace(false, true);
        RecordingPlayer player;
        TF_clock clock(&player);
        QVERIFY(settings.every15() && settings.digital());
        QVERIFY(clock.N151->isChecked() && clock.N10->isChecked() && !clock.N9->isChecked());
        clock.show();
        const auto checks = [&clock] {
            QString got;
            for (QAction *a : {clock.N151, clock.N301, clock.N8, clock.N10, clock.N9})
                got += a->isChecked() ? u'1' : u'0';
            return got;
        };

        settings.setEvery15(false);
        settings.setEvery30(false);
        QCOMPARE(checks(), QStringLiteral("00110"));
        setNow(at("12:30:05"));
        clock.Timer3Timer();
        QCOMPARE(player.pieces().size(), 0);
        clock.N301->trigger();
        QVERIFY(settings.every30());
        clock.Timer3Timer();
        QVERIFY(!player.pieces().isEmpty());

        settings.setFace(false, true);
        QCOMPARE(checks(), QStringLiteral("01101"));
        QCOMPARE(clock.size(), QSize(187, 132));
        QVERIFY(clock.Timer4->isActive() && !clock.Timer1->isActive());
        settings.setFace(false, false); // neither ticked: the dial stays
        QCOMPARE(checks(), QStringLiteral("01100"));
        QCOMPARE(clock.size(), QSize(187, 132));
        settings.setFace(true, false);
        QCOMPARE(checks(), QStringLiteral("01110"));
        QCOMPARE(clock.size(), QSize(187, 40));
        QVERIFY(clock.Timer1->isActive() && !clock.Timer4->isActive());

        settings.setAlphaBlendValue(100);
        QCOMPARE(clock.windowHandle()->opacity(), 1.0);
        settings.setAlphaBlend(true);
        QCOMPARE(clock.windowHandle()->opacity(), 100 / 255.0);
        QVERIFY(clock.AlphaBlend());
        settings.setAlphaBlend(false);
        QCOMPARE(clock.windowHandle()->opacity(), 1.0);
    }

    // The menu's items in order, a separator as "-": the keyboard reaches each by its place.
    void menuItems()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        QStringList items;
        for (const QAction *a : clock.RxPopupMenu1->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, (QStringList{"Сказать время", "Будильники", "Настройки", "-", "Говорить каждые 15 мин",
                                     "Говорить каждые 30 мин", "Говорить каждый час", "-", "Электронные", "Аналоговые",
                                     "-", "О программе", "Выход"}));
    }

    // Centred for the designed 187 x 128 with halves to even: 800 x 600 gives 306.5 → 306.
    void defaultPositionRoundsHalvesToEven()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint p = TF_clock::defaultPosition();
        QCOMPARE(p, screen.topLeft() + QPoint(Round(screen.width() / 2.0 - 93.5), Round(screen.height() / 2.0 - 64)));
        QCOMPARE(Round(306.5), 306);
        QCOMPARE(Round(418.5), 418);
        QCOMPARE(Round(-2.5), -2);
        QCOMPARE(Round(3.5), 4);
    }

    // The reminder box's snooze length is read with the other settings; a length the box does not
    // offer is not taken; the file gets the length back at exit only once another was chosen.
    void snoozeLengthKept_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("chosen"); // 0: none
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("written"); // the line in the file after the exit, or empty
        QTest::newRow("none kept, none chosen") << QByteArray() << 0 << 10 << QString();
        QTest::newRow("kept") << QByteArray("[Snooze]\nMinutes=30\n") << 0 << 30 << "Minutes=30";
        QTest::newRow("not a length offered") << QByteArray("[Snooze]\nMinutes=7\n") << 0 << 10 << "Minutes=7";
        QTest::newRow("garbled") << QByteArray("[Snooze]\nMinutes=soon\n") << 0 << 10 << "Minutes=soon";
        QTest::newRow("chosen") << QByteArray() << 60 << 10 << "Minutes=60";
        QTest::newRow("chosen over kept") << QByteArray("[Snooze]\nMinutes=30\n") << 5 << 30 << "Minutes=5";
    }

    void snoozeLengthKept()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, chosen);
        QFETCH(int, read);
        QFETCH(QString, written);
        writeSettings(settings);
        ReminderBox::setSnoozeMinutes(10);
        {
            RecordingPlayer player;
            TF_clock clock(&player);
            clock.FormActivate();
            QCOMPARE(ReminderBox::snoozeMinutes(), read);
            if (chosen)
                ReminderBox::setSnoozeMinutes(chosen);
        }
        ReminderBox::setSnoozeMinutes(10);
        QFile f(settingsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        const QStringList snooze = lines.filter(QStringLiteral("Minutes="));
        QCOMPARE(snooze, written.isEmpty() ? QStringList{} : QStringList{written});
    }

    // In order, the other lines kept, and in one rewrite of the file rather than one per key.
    void settingsWrittenAtExitInOrder()
    {
        writeSettings("; kept\n[Other]\nx=1\n");
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(QFileInfo(settingsPath()).path()).constData(), IN_CREATE) >= 0);
        {
            RecordingPlayer player;
            TF_clock clock(&player);
            clock.show();
            clock.move(33, 44);
            clock.N301->setChecked(false);
            clock.N9->trigger();
        }
        QFile f(settingsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral("; kept\n[Other]\nx=1\n[Posit_Form]\nleft=33\nTop=44\n[Check_alarm]\n1_=1\n15_=1\n30_=0\n"
                                "[Check_digital]\nanalog=1\ndigital=0\n"));
        // Each rewrite makes a temporary file of its own beside the file (inotify would fold
        // repeated renames onto one name into one event).
        int rewrites = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
            for (char *p = events; p < events + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                rewrites += event->len && QByteArray(event->name).startsWith(".lum_Clock.INI.");
                p += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        QCOMPARE(rewrites, 1);
    }

    // A setting changed while the clock runs is in the file within a second or two, before any
    // exit: a kill -9 or a power cut then loses none of it. Several changes close together make
    // one rewrite.
    void settingKeptWithinSeconds_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("lines"); // in the file while the clock still runs
        QTest::newRow("quiet hours") << "quiet" << QStringList{"[Quiet]", "On=1", "From=22:00", "To=06:30"};
        QTest::newRow("announcement switch") << "every15" << QStringList{"15_=0"};
        QTest::newRow("face") << "analog" << QStringList{"analog=1", "digital=0"};
        QTest::newRow("window's place") << "move" << QStringList{"left=33", "Top=44"};
        QTest::newRow("snooze length") << "snooze" << QStringList{"[Snooze]", "Minutes=30"};
        QTest::newRow("all at once") << "quiet every15 analog move snooze"
                                     << QStringList{"15_=0", "analog=1", "left=33", "Minutes=30", "On=1"};
    }

    void settingKeptWithinSeconds()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, lines);
        writeSettings("[Posit_Form]\nleft=10\nTop=20\n");
        ReminderBox::setSnoozeMinutes(10);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(QFileInfo(settingsPath()).path()).constData(), IN_MOVED_TO) >= 0);
        const auto fileLines = [this] {
            QFile f(settingsPath());
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n') : QStringList();
        };
        const auto holdsAll = [&] {
            const QStringList now = fileLines();
            return std::all_of(lines.begin(), lines.end(), [&now](const QString &l) { return now.contains(l); });
        };
        {
            RecordingPlayer player;
            TF_clock clock(&player);
            clock.show();
            QCOMPARE(clock.pos(), QPoint(10, 20));
            QTest::qWait(100);
            for (const QString &what : change.split(u' ')) {
                if (what == u"quiet")
                    clock.setQuietHours(QuietHours{true, QTime(22, 0), QTime(6, 30)});
                else if (what == u"every15")
                    clock.N151->setChecked(false);
                else if (what == u"analog")
                    clock.N9->trigger();
                else if (what == u"move")
                    clock.move(33, 44);
                else if (what == u"snooze")
                    ReminderBox::setSnoozeMinutes(30);
            }
            QVERIFY(!holdsAll());
            QTRY_VERIFY_WITH_TIMEOUT(holdsAll(), 2500);
            QTest::qWait(1500); // no second rewrite follows
            int renames = 0;
            alignas(inotify_event) char events[4096];
            for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
                for (char *p = events; p < events + n;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(p);
                    renames += event->len && QByteArray(event->name) == "lum_Clock.INI";
                    p += sizeof(inotify_event) + event->len;
                }
            }
            ::close(watch);
            QCOMPARE(renames, 1);
        }
        ReminderBox::setSnoozeMinutes(10);
        // And the exit writes it as it was.
        QVERIFY(holdsAll());
        QCOMPARE(m_errors, QStringList{});
    }

    void errorBoxText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "No MCI device open" << "No MCI device open.";
        QTest::newRow("digit") << "code 12" << "code 12.";
        QTest::newRow("Cyrillic") << "Ошибка" << "Ошибка.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("bang sorts before") << "Stop!" << "Stop!";
        QTest::newRow("quote sorts before") << "'x' is not a valid time" << "'x' is not a valid time.";
        QTest::newRow("closing quote") << "bad 'x'" << "bad 'x'";
        QTest::newRow("empty") << "" << "";
    }

    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBox::text(message), shown);
    }

    // Offscreen there is no window manager: the window follows the pointer by itself, and only
    // once the pointer has moved past the drag distance.
    void dragsFromAnywhere()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.show();
        clock.move(100, 100);
        const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(global - clock.pos()), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(&clock, &e);
        };
        send(QEvent::MouseButtonPress, {150, 170}, Qt::LeftButton);
        send(QEvent::MouseMove, {151, 171}, Qt::LeftButton);
        QCOMPARE(clock.pos(), QPoint(100, 100));
        send(QEvent::MouseMove, {190, 230}, Qt::LeftButton);
        send(QEvent::MouseMove, {200, 240}, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {200, 240}, Qt::NoButton);
        QCOMPARE(clock.pos(), QPoint(150, 170));
    }
};

QTEST_MAIN(TestClock)
#include "tst_clock.moc"
