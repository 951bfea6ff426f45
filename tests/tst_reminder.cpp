// The reminder on the desktop: its alert sound reaches the sound server, and its "Warning" boxes
// open without holding up the alarm checks. The clock's streams as a volume mixer sees them.
#include "AccessibleSpy.h"
#include "alarms/ReminderBox.h"
#include "platform/TimeSource.h"
#include "schedule/Reminder.h"
#include "SinkRecorder.h"
#include "SliceMatcher.h"
#include "sound/AlertSound.h"
#include "speech/VoicePlayer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <thread>

namespace {

// A sample this far from zero is heard; the tone and the theme's alarm peak far above it.
constexpr int Audible = 1000;

// What the sink played after a request.
struct Heard
{
    QString error;       // the recorder did not start
    qint64 callMs = 0;   // how long the request call took
    double onsetMs = -1; // from the request to the first audible sample; -1 for silence
    bool tone = false;   // our own tone is in the recording, sample for sample
};

// Records the test server's sink while `request` runs and for `ms` after it, with the event loop
// running.
Heard listen(const std::function<void()> &request, int ms)
{
    Heard heard;
    SinkRecorder recorder;
    if (!recorder.start(&heard.error))
        return heard;
    const auto at = SinkRecorder::Clock::now();
    QElapsedTimer call;
    call.start();
    request();
    heard.callMs = call.elapsed();
    QTest::qWait(ms);
    recorder.stop();

    const std::vector<qint16> &s = recorder.samples();
    for (qint64 i = 0; i < qint64(s.size()); ++i) {
        if (std::abs(s[size_t(i)]) >= Audible && recorder.arrival(i) >= at) {
            heard.onsetMs = std::chrono::duration<double, std::milli>(recorder.arrival(i) - at).count();
            break;
        }
    }
    // The middle of the first beep: PulseAudio's sink plays it bit for bit (same rate, mono,
    // full volume); PipeWire's resamples it, and it is found by correlation.
    const std::vector<qint16> tone = AlertSound::tone().samples;
    const qint16 *middle = tone.data() + qint64(tone.size()) / 6;
    heard.tone = SliceMatcher::search(s, middle - 200, 400, SliceMatcher::forTestServer()) >= 0;
    return heard;
}

// The rate the sink is recorded at.
constexpr int Rate = 22050;
// An answered box's ring is to end this soon.
constexpr double StopMs = 100;
// A silence this long parts one sound from the next; the tone's beeps are 100 ms apart.
constexpr int PartingMs = 30;
// An event the sound theme lacks: our own tone plays instead.
const QByteArray NoSuchSound = "tiktak-no-such-sound";

using Clock = SinkRecorder::Clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs the event loop until `done` or for timeoutMs at most; whether it was done.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// What the sink played around a ring's stop at `at`: when the ring's last sound reached the
// recorder, and the sound that came after the first silence of PartingMs from there.
struct AfterStop
{
    // From `at` to the moment the read that brought the ring's last audible sample returned;
    // negative when that was before `at` (PulseAudio's monitor never hands on what it still held
    // of a stream that was cut off). The sink had played the sample by then, so the ring went on
    // no longer than this: the time the monitor takes to hand a sample on (the recorder asks for
    // 5 ms, 30 ms under PipeWire) is counted against the program, not allowed for.
    double stopMs = 0;
    double nextMs = -1;      // from `at` to the arrival of the next sound; -1 when none came
    double nextLengthMs = 0; // from its first audible sample to the last one recorded
};

AfterStop afterStop(const SinkRecorder &recorder, Clock::time_point at)
{
    const std::vector<qint16> &s = recorder.samples();
    const auto audible = [&](qint64 i) { return std::abs(s[size_t(i)]) >= Audible; };
    const qint64 parting = qint64(Rate) * PartingMs / 1000;
    const qint64 from = recorder.sampleAt(at);
    qint64 last = from - 1; // the ring's last audible sample
    while (last >= 0 && !audible(last))
        --last;
    qint64 next = -1, nextEnd = -1;
    for (qint64 i = from; i < qint64(s.size()); ++i) {
        if (!audible(i))
            continue;
        if (next < 0 && i - (last >= 0 ? last : from) >= parting)
            next = i;
        (next < 0 ? last : nextEnd) = i;
    }
    AfterStop after;
    if (last >= 0)
        after.stopMs = msBetween(at, recorder.readAt(last));
    if (next >= 0) {
        after.nextMs = msBetween(at, recorder.arrival(next));
        after.nextLengthMs = double(nextEnd - next) * 1000 / Rate;
    }
    return after;
}

QMessageBox *openBox(const QString &text)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible() && box->text() == text)
            return box;
    }
    return nullptr;
}

QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// The box's snooze button, and the drop-down beside it.
QPushButton *snoozeButton(QMessageBox *box)
{
    for (QAbstractButton *b : box->buttons()) {
        if (b->text().startsWith(QStringLiteral("&Отложить на ")))
            return qobject_cast<QPushButton *>(b);
    }
    return nullptr;
}

QPushButton *lengthsButton(QMessageBox *box)
{
    for (QAbstractButton *b : box->buttons()) {
        if (auto *p = qobject_cast<QPushButton *>(b); p && p->menu())
            return p;
    }
    return nullptr;
}

// Opens the box's drop-down with its keys (Alt+Down) and chooses the length, as a user does;
// `choosing` runs just before the choice is made.
void chooseLength(QMessageBox *box, const QString &length, const std::function<void()> &choosing = {})
{
    QPushButton *lengths = lengthsButton(box);
    QVERIFY(lengths);
    // The keys reach the box the user is in.
    box->activateWindow();
    QTRY_VERIFY(box->isActiveWindow());
    QTimer::singleShot(100, lengths, [lengths, length, choosing] {
        QMenu *menu = lengths->menu();
        QVERIFY(menu->isVisible());
        for (QAction *action : menu->actions()) {
            if (action->text().remove(u'&') == length) {
                menu->setActiveAction(action);
                if (choosing)
                    choosing();
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        QFAIL("no such length");
    });
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier); // returns once the menu has closed
}

// The accessible names of a widget's tree, as a screen reader finds them.
QStringList accessibleNames(QAccessibleInterface *node, QAccessible::Role role)
{
    QStringList names;
    if (!node)
        return names;
    if (node->role() == role)
        names << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        names << accessibleNames(node->child(i), role);
    return names;
}

// The properties of each stream playing on the test server, as a volume mixer reads them.
QList<QMap<QString, QString>> sinkInputs()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    pactl.waitForFinished();
    QList<QMap<QString, QString>> inputs;
    static const QRegularExpression property(QStringLiteral("^\\s+([a-z._]+) = \"(.*)\"$"));
    for (const QString &line : QString::fromUtf8(pactl.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Sink Input #")))
            inputs.append({{QStringLiteral("index"), line.mid(12)}});
        else if (const QRegularExpressionMatch m = property.match(line); m.hasMatch() && !inputs.isEmpty())
            inputs.last().insert(m.captured(1), m.captured(2));
    }
    return inputs;
}

// The server's number of the stream that plays mediaName; empty when there is none.
QString streamIndex(const QString &mediaName)
{
    for (const auto &p : sinkInputs()) {
        if (p.value(QStringLiteral("media.name")) == mediaName)
            return p.value(QStringLiteral("index"));
    }
    return QString();
}

// How many connections this process holds to the test server.
int connectionsOfThisProcess()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("clients")});
    pactl.waitForFinished();
    const QString pid = QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid());
    return int(QString::fromUtf8(pactl.readAllStandardOutput()).count(pid));
}

bool pactl(const QStringList &arguments)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), arguments);
    return pactl.waitForFinished() && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

} // namespace

class TestReminder : public QObject
{
    Q_OBJECT

    // A box that a blocking handler would keep open is closed after a while, so that such a
    // fault fails the test instead of hanging it.
    QTimer m_watchdog;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFile::exists(QStringLiteral("/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga")));
        QApplication::setQuitOnLastWindowClosed(false);
        ReminderBox::useSound();
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(8000);
        connect(&m_watchdog, &QTimer::timeout, this, [] {
            for (QMessageBox *box : openBoxes())
                box->close();
        });
    }

    void init() { m_watchdog.start(); }

    void cleanup()
    {
        m_watchdog.stop();
        for (QMessageBox *box : openBoxes())
            box->close();
        QTest::qWait(50); // the closed boxes are deleted
        ReminderBox::useSound(); // the theme's alarm again, should a test have chosen our tone
    }

    // The theme's alarm through the sound server; where the theme has no such sound, our tone.
    void alertSound_data()
    {
        QTest::addColumn<QByteArray>("eventId");
        QTest::addColumn<bool>("tone");
        QTest::newRow("the theme's alarm") << QByteArray(AlertSound::AlarmEvent) << false;
        QTest::newRow("not in the theme: own tone") << QByteArray("tiktak-no-such-sound") << true;
    }

    void alertSound()
    {
        QFETCH(QByteArray, eventId);
        QFETCH(bool, tone);
        AlertSound sound(eventId);
        const Heard heard = listen([&] { sound.play(QStringLiteral("07:30 Подъём")); }, 1200);
        QVERIFY2(heard.error.isEmpty(), qPrintable(heard.error));
        QVERIFY2(heard.callMs < 10, qPrintable(QStringLiteral("play() took %1 ms").arg(heard.callMs)));
        QVERIFY2(heard.onsetMs >= 0, "nothing was heard");
        QVERIFY2(heard.onsetMs < 1000, qPrintable(QStringLiteral("heard after %1 ms").arg(heard.onsetMs)));
        QCOMPARE(heard.tone, tone);
        qInfo("heard %.0f ms after the request", heard.onsetMs);
    }

    // Once its sound has ended the theme's connection to the sound server is let go, so that the
    // connection's shared memory goes back (one kept for days kept growing); the next alert
    // connects again and is heard.
    void themeConnectionLetGoWhenSilent()
    {
        m_watchdog.stop();
        AlertSound sound;
        QTRY_COMPARE_WITH_TIMEOUT(connectionsOfThisProcess(), 0, 25000); // what earlier tests left
        for (int round = 0; round < 2; ++round) {
            const QString text = QStringLiteral("07:3%1 Подъём").arg(round);
            sound.play(text);
            QTRY_VERIFY_WITH_TIMEOUT(!streamIndex(text).isEmpty(), 3000);
            QVERIFY(connectionsOfThisProcess() > 0);
            // The theme's alarm lasts about 6 s; the connection goes some seconds after it ends.
            QTRY_VERIFY_WITH_TIMEOUT(streamIndex(text).isEmpty(), 10000);
            QTest::qWait(2000);
            QVERIFY2(connectionsOfThisProcess() > 0, "let go at once: a stop would find no connection");
            QTRY_COMPARE_WITH_TIMEOUT(connectionsOfThisProcess(), 0, 15000);
        }
    }

    // The installed reminder sounds the theme's alarm only when the alarm asks for sound.
    void reminderSound_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::newRow("silent") << false; // first: the alarm's sound lasts seconds
        QTest::newRow("with sound") << true;
    }

    void reminderSound()
    {
        QFETCH(bool, sound);
        const Heard heard = listen([&] { ReminderBox::show(Reminder::of(QStringLiteral("08:00 Завтрак"), sound)); }, 1200);
        QVERIFY2(heard.error.isEmpty(), qPrintable(heard.error));
        QCOMPARE(heard.onsetMs >= 0, sound);
        QVERIFY(heard.onsetMs < 1000);
        QVERIFY(!heard.tone);
        QCOMPARE(openBoxes().size(), 1);
    }

    // A screen reader hears the box as a reminder of its time, in Russian, while its caption stays
    // "Warning" for scripts; answered, it gives the keyboard back to the window that had it.
    void namedAndFocusReturns()
    {
        QWidget opener;
        opener.setWindowTitle(QStringLiteral("opener"));
        opener.show();
        QApplication::setActiveWindow(&opener);
        QVERIFY(QTest::qWaitForWindowActive(&opener));
        TimeSource::set([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30, 12)); });
        const auto realTime = qScopeGuard([] { TimeSource::set({}); });
        ReminderBox::show(Reminder::of(QStringLiteral("09:30Планёрка"), false));
        QTRY_COMPARE(openBoxes().size(), 1);
        QMessageBox *box = openBoxes().first();
        QCOMPARE(box->windowTitle(), QStringLiteral("Warning"));
        QCOMPARE(box->accessibleName(), QStringLiteral("Напоминание, 09:30"));
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), QStringLiteral("Напоминание, 09:30"));
        QVERIFY(box->accessibleDescription().contains(QStringLiteral("Alt+О")));
        QTRY_COMPARE(QApplication::activeWindow(), box);
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(openBoxes().isEmpty());
        QTRY_COMPARE(QApplication::activeWindow(), &opener);
    }

    // Two reminders in a row: each call returns at once and leaves its own box open on top.
    void twoBoxes()
    {
        const QStringList texts = {QStringLiteral("07:30 Проверить <b>отчёт</b> & почту"),
                                   QStringLiteral("07:30 Выпить лекарство")};
        for (const QString &text : texts) {
            QElapsedTimer call;
            call.start();
            ReminderBox::show(Reminder::of(text, true));
            QVERIFY2(call.elapsed() < 50, qPrintable(QStringLiteral("show() took %1 ms").arg(call.elapsed())));
        }
        QTest::qWait(300);
        const QList<QMessageBox *> boxes = openBoxes();
        QCOMPARE(boxes.size(), 2);
        QStringList shown;
        for (QMessageBox *box : boxes) {
            shown << box->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("Warning"));
            QCOMPARE(box->icon(), QMessageBox::Warning);
            QVERIFY(!box->iconPixmap().isNull());
            // OK, the snooze button and its drop-down; OK answers Enter and Escape.
            QCOMPARE(box->buttons().size(), 3);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
            QCOMPARE(box->escapeButton(), box->button(QMessageBox::Ok));
            // Modal boxes would leave only the newest answerable.
            QCOMPARE(box->windowModality(), Qt::NonModal);
            QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            // A screen reader reads the text as typed, and the button by its name.
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(box);
            QVERIFY(accessibleNames(a, QAccessible::StaticText).contains(box->text()));
            QStringList buttons = accessibleNames(a, QAccessible::Button) + accessibleNames(a, QAccessible::ButtonMenu);
            buttons.sort();
            QCOMPARE(buttons, (QStringList{"OK", "Отложить на 10 мин", "Отложить на другое время"}));
        }
        std::sort(shown.begin(), shown.end());
        QStringList expected = texts;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(shown, expected);
        QTRY_COMPARE(QApplication::activeWindow()->windowTitle(), QStringLiteral("Warning"));
        QCOMPARE(qobject_cast<QMessageBox *>(QApplication::activeWindow())->text(), texts.last());

        // OK closes its own box and frees it; the other stays.
        QPointer<QMessageBox> first = boxes.first();
        QTest::mouseClick(first->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(openBoxes().size(), 1);
    }

    // The box puts its reminder off for the length last chosen (the button, or Alt and its
    // underlined letter) or for one chosen in the drop-down, which becomes the next default; each
    // ends the box, and Tab reaches both.
    void snoozeFromTheBox()
    {
        QList<std::pair<quint64, int>> snoozed;
        QStringList texts;
        const ReminderBox::Snooze snooze = [&](const Reminder::Source &s, int minutes) {
            snoozed.append({s.alarm, minutes});
            texts << s.text;
        };
        const auto restore = qScopeGuard([] { ReminderBox::setSnoozeMinutes(10); });
        const QString late = QStringLiteral("07:05Чай\nПропущенное напоминание: вчера в 07:05");
        const auto show = [&] {
            ReminderBox::show(Reminder{late, false, Reminder::Source{42, QStringLiteral("07:05Чай"), false}}, snooze);
            return QPointer<QMessageBox>(openBox(late));
        };

        QPointer<QMessageBox> box = show();
        QVERIFY(box && snoozeButton(box) && lengthsButton(box));
        QCOMPARE(snoozeButton(box)->text(), QStringLiteral("&Отложить на 10 мин"));
        QStringList lengths;
        for (QAction *a : lengthsButton(box)->menu()->actions())
            lengths << a->text();
        QCOMPARE(lengths, (QStringList{"5 мин", "10 мин", "15 мин", "30 мин", "1 час"}));
        // Both in the box's Tab chain, which starts at OK.
        QCOMPARE(box->focusWidget(), box->button(QMessageBox::Ok));
        QSet<QWidget *> chain;
        for (QWidget *w = box->nextInFocusChain(); w != box; w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus)
                chain << w;
        }
        QVERIFY(chain.contains(snoozeButton(box)) && chain.contains(lengthsButton(box)));
        // Alt+О is its key; Tab to it and Space press it.
        QCOMPARE(snoozeButton(box)->shortcut(), QKeySequence(Qt::ALT | Qt::Key(0x041E)));
        snoozeButton(box)->setFocus();
        QTest::keyClick(snoozeButton(box), Qt::Key_Space);
        QTRY_VERIFY(box.isNull());

        box = show();
        chooseLength(box, QStringLiteral("30 мин"));
        QTRY_VERIFY(box.isNull());
        QCOMPARE(ReminderBox::snoozeMinutes(), 30);
        box = show();
        QCOMPARE(snoozeButton(box)->text(), QStringLiteral("&Отложить на 30 мин"));
        chooseLength(box, QStringLiteral("1 час"));
        QTRY_VERIFY(box.isNull());
        QCOMPARE(snoozeButton(show())->text(), QStringLiteral("&Отложить на 1 час"));

        QCOMPARE(snoozed, (QList<std::pair<quint64, int>>{{42, 10}, {42, 30}, {42, 60}}));
        QCOMPARE(texts, QStringList(3, QStringLiteral("07:05Чай")));
    }

    // Alt and the snooze key put the reminder off in either layout, once: by the Russian letter
    // (Qt's own mnemonic, tried through its shortcuts as a key from the window system is), by the
    // US layout's letter on that key, and by the key's X keycode whatever letter a layout gives it.
    // Another key does nothing; the hint names the key in both layouts.
    void snoozeKeyInEitherLayout_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<quint32>("keycode");
        QTest::addColumn<bool>("snoozes");
        QTest::newRow("Russian layout: Alt+О") << 0x041E << 0u << true;
        QTest::newRow("US layout: Alt+J") << int(Qt::Key_J) << 0u << true;
        QTest::newRow("keycode 44, any layout") << int(Qt::Key_Q) << 44u << true;
        QTest::newRow("US layout: Alt+O, another key") << int(Qt::Key_O) << 0u << false;
        QTest::newRow("keycode 32, another key") << 0x0429 << 32u << false;
    }

    void snoozeKeyInEitherLayout()
    {
        QFETCH(int, key);
        QFETCH(quint32, keycode);
        QFETCH(bool, snoozes);
        int snoozed = 0;
        const QString text = QStringLiteral("07:05Чай");
        ReminderBox::show(Reminder{text, false, Reminder::Source{7, text, false}},
                          [&](const Reminder::Source &, int) { ++snoozed; });
        QPointer<QMessageBox> box = openBox(text);
        QVERIFY(box);
        const auto closeBox = qScopeGuard([&] {
            if (box)
                box->done(0);
        });
        QVERIFY(box->accessibleDescription().startsWith(QStringLiteral("Отложить: Alt+О (Alt+J), ")));
        box->activateWindow();
        QTRY_VERIFY(box->isActiveWindow());
        QWidget *focus = box->focusWidget();
        QVERIFY(focus);
        const QString letter{QChar(char16_t(key))};
        if (keycode == 0) {
            // Through Qt's shortcuts, as a key from the window system goes.
            QTest::sendKeyEvent(QTest::Press, focus, Qt::Key(key), letter, Qt::AltModifier);
            QTest::sendKeyEvent(QTest::Release, focus, Qt::Key(key), letter, Qt::AltModifier);
        } else {
            // As the X server sends it, with its keycode: the shortcut check first, then the press.
            QKeyEvent override(QEvent::ShortcutOverride, key, Qt::AltModifier, keycode, 0, 0, letter);
            override.ignore();
            QApplication::sendEvent(focus, &override);
            QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier, keycode, 0, 0, letter);
            QApplication::sendEvent(focus, &press);
        }
        if (snoozes) {
            QTRY_VERIFY(box.isNull());
            QTest::qWait(300); // a second click, had Qt's mnemonic fired as well, would come by now
        } else {
            QTest::qWait(300);
            QVERIFY(box);
        }
        QCOMPARE(snoozed, snoozes ? 1 : 0);
    }

    // Put off, the reminder tells the screen reader when it comes back, in the window the box
    // gives the focus back to; answered, or with nothing to put it off, it tells nothing. (Alt+О
    // clicks the button: the walk under Orca presses it.)
    void snoozeSaysWhenItComesBack_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("schedule"); // a snooze to hand the reminder to
        QTest::addColumn<QStringList>("said");
        QTest::newRow("the button") << "button" << true << QStringList{"Напомню в 07:15"};
        QTest::newRow("the drop-down, 5 мин") << "5 мин" << true << QStringList{"Напомню в 07:10"};
        QTest::newRow("the drop-down, 1 час") << "1 час" << true << QStringList{"Напомню в 08:05"};
        QTest::newRow("OK") << "OK" << true << QStringList{};
        QTest::newRow("no schedule") << "button" << false << QStringList{};
    }

    void snoozeSaysWhenItComesBack()
    {
        QFETCH(QString, answer);
        QFETCH(bool, schedule);
        QFETCH(QStringList, said);
        const auto restore = qScopeGuard([] {
            ReminderBox::setSnoozeMinutes(10);
            TimeSource::set({});
        });
        const QDateTime now(QDate(2026, 12, 14), QTime(7, 5, 40));
        TimeSource::set([now] { return now; });
        QWidget clock; // the window that had the focus
        clock.setWindowTitle(QStringLiteral("clock"));
        clock.show();
        QApplication::setActiveWindow(&clock);
        QVERIFY(QTest::qWaitForWindowActive(&clock));
        AccessibleSpy spy;
        int putOff = 0;
        const ReminderBox::Snooze snooze = [&putOff](const Reminder::Source &, int) { ++putOff; };
        ReminderBox::show(Reminder{QStringLiteral("07:05Чай"), false, Reminder::Source{7, QStringLiteral("07:05Чай"), false}},
                          schedule ? snooze : ReminderBox::Snooze{});
        QPointer<QMessageBox> box = openBox(QStringLiteral("07:05Чай"));
        QVERIFY(box);
        box->activateWindow();
        QTRY_VERIFY(box->isActiveWindow());
        if (answer == u"button")
            snoozeButton(box)->click();
        else if (answer == u"OK")
            box->button(QMessageBox::Ok)->click();
        else
            chooseLength(box, answer);
        QTRY_VERIFY(box.isNull());
        QTRY_COMPARE(spy.said(), said);
        QCOMPARE(putOff, schedule && answer != u"OK" ? 1 : 0);
    }

    // The alarm check's timer opens reminders from its slot and keeps ticking while they are open.
    void checksGoOnWhileBoxesAreOpen()
    {
        QTimer check;
        check.setInterval(100);
        int ticks = 0;
        QPointer<QMessageBox> first;
        connect(&check, &QTimer::timeout, this, [&] {
            ++ticks;
            if (ticks == 1 || ticks == 3)
                ReminderBox::show(Reminder::of(QStringLiteral("reminder %1").arg(ticks), false));
            if (ticks == 1 && !openBoxes().isEmpty())
                first = openBoxes().first();
        });
        check.start();
        QTest::qWait(1000);
        check.stop();
        QVERIFY2(!first.isNull() && first->isVisible(), "the first reminder's box is not open");
        QVERIFY2(ticks >= 7, qPrintable(QStringLiteral("%1 ticks in 1 s").arg(ticks)));
        QCOMPARE(openBoxes().size(), 2);
    }

    // A play stopped while it waits for its turn never sounds; stopping the one sounding ends it.
    void stopBeforeItStarts_data()
    {
        QTest::addColumn<QByteArray>("eventId");
        QTest::newRow("the theme's alarm") << QByteArray(AlertSound::AlarmEvent);
        QTest::newRow("our own tone") << NoSuchSound;
    }

    void stopBeforeItStarts()
    {
        QFETCH(QByteArray, eventId);
        AlertSound sound(eventId);
        SinkRecorder sink(Rate);
        QString error;
        QVERIFY2(sink.start(&error), qPrintable(error));
        const auto asked = Clock::now();
        const AlertSound::PlayId first = sound.play(QStringLiteral("first"));
        // The sound's thread is still loading, connecting and starting the first.
        sound.stop(sound.play(QStringLiteral("second")));
        QVERIFY2(waitUntil([&] { return sink.heardSince(asked, Audible).has_value(); }, 3000), "nothing was heard");
        const auto stopped = Clock::now();
        sound.stop(first);
        QTest::qWait(1000); // a second tone would follow the first; a second theme sound, sound with it
        sink.stop();
        const AfterStop after = afterStop(sink, stopped);
        qInfo("the sound's last sample reached the recorder %.1f ms after the stop", after.stopMs);
        QVERIFY2(after.stopMs <= StopMs, qPrintable(QStringLiteral("the sound went on %1 ms").arg(after.stopMs)));
        QVERIFY2(after.nextMs < 0, qPrintable(QStringLiteral("heard again %1 ms later").arg(after.nextMs)));
    }

    // A frozen sound server holds the sound's thread, never the caller: stop() returns at once,
    // for a sound playing and for one the server holds in its start, which is cut off as soon as
    // the server answers again.
    void stopWhileTheServerIsFrozen()
    {
        const pid_t server = pid_t(qEnvironmentVariableIntValue("TIKTAK_PULSE_PID"));
        if (server <= 0)
            QSKIP("needs the sound server of tests/with-pulse.sh");
        AlertSound sound;
        SinkRecorder sink(Rate);
        QString error;
        QVERIFY2(sink.start(&error), qPrintable(error));
        const auto asked = Clock::now();
        const AlertSound::PlayId first = sound.play(QStringLiteral("first"));
        QVERIFY2(waitUntil([&] { return sink.heardSince(asked, Audible).has_value(); }, 3000), "nothing was heard");
        QVERIFY(::kill(server, SIGSTOP) == 0);
        // Let go once the stops have returned, or after a second should they wait for the server.
        std::promise<void> stopped;
        Clock::time_point thawed;
        std::thread thawer([&, returned = stopped.get_future()] {
            returned.wait_for(std::chrono::seconds(1));
            ::kill(server, SIGCONT);
            thawed = Clock::now();
        });
        const AlertSound::PlayId second = sound.play(QStringLiteral("second"));
        QTest::qWait(300); // the sound's thread waits for the server to start the second
        QElapsedTimer call;
        call.start();
        sound.stop(first);
        sound.stop(second);
        const qint64 callMs = call.elapsed();
        stopped.set_value();
        thawer.join();
        QTest::qWait(1000);
        sink.stop();
        QVERIFY2(callMs < 10, qPrintable(QStringLiteral("stop() took %1 ms").arg(callMs)));
        const AfterStop after = afterStop(sink, thawed);
        qInfo("stop() took %lld ms; the last sample reached the recorder %.1f ms after the server was let go",
              callMs, after.stopMs);
        QVERIFY2(after.stopMs <= StopMs, qPrintable(QStringLiteral("the sound went on %1 ms").arg(after.stopMs)));
        QVERIFY2(after.nextMs < 0, qPrintable(QStringLiteral("heard again %1 ms later").arg(after.nextMs)));
    }

    // Answering a box, in any of the ways a user can, stops its ring within StopMs; the ring of
    // a box left open goes on.
    void answerStopsItsRing_data()
    {
        QTest::addColumn<QByteArray>("eventId");
        QTest::addColumn<QString>("answer");
        for (const auto &[sound, eventId] : {std::pair{"the theme's alarm", QByteArray(AlertSound::AlarmEvent)},
                                             std::pair{"our own tone", NoSuchSound}}) {
            for (const char *answer : {"OK", "Enter", "Escape", "close box", "snooze", "snooze drop-down"})
                QTest::addRow("%s, %s", sound, answer) << eventId << QString::fromLatin1(answer);
        }
    }

    void answerStopsItsRing()
    {
        QFETCH(QByteArray, eventId);
        QFETCH(QString, answer);
        const bool tone = eventId == NoSuchSound;
        ReminderBox::useSound(eventId);
        SinkRecorder sink(Rate);
        QString error;
        QVERIFY2(sink.start(&error), qPrintable(error));

        const QString answered = QStringLiteral("08:15 Answered"), leftOpen = QStringLiteral("08:15 Left open");
        const auto shown = Clock::now();
        ReminderBox::show(Reminder::of(answered, true));
        QVERIFY2(waitUntil([&] { return sink.heardSince(shown, Audible).has_value(); }, 3000), "no ring was heard");
        QPointer<QMessageBox> box = openBox(answered);
        QVERIFY(box);
        QSignalSpy finished(box.data(), &QDialog::finished);
        ReminderBox::show(Reminder::of(leftOpen, true));
        // Theme sounds play together, tones one after another. The other box's alarm is muted
        // on the server while the answered one is listened to, and heard again afterwards; its
        // tone waits for the answered box's tone to end.
        QString other;
        if (!tone) {
            QVERIFY2(waitUntil([&] { return !(other = streamIndex(leftOpen)).isEmpty(); }, 3000),
                     "the other box's ring did not start");
            QVERIFY(pactl({QStringLiteral("set-sink-input-mute"), other, QStringLiteral("1")}));
        }

        auto at = Clock::now();
        if (answer == u"OK")
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        else if (answer == u"Enter")
            QTest::keyClick(box, Qt::Key_Return);
        else if (answer == u"Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == u"snooze")
            QTest::mouseClick(snoozeButton(box), Qt::LeftButton);
        else if (answer == u"snooze drop-down")
            chooseLength(box, QStringLiteral("5 мин"), [&at] { at = Clock::now(); });
        else
            box->windowHandle()->close(); // as the window manager asks for it
        QCOMPARE(finished.size(), 1);
        double unmutedMs = 0;
        if (!tone) {
            QTest::qWait(300);
            unmutedMs = msBetween(at, Clock::now());
            QVERIFY2(pactl({QStringLiteral("set-sink-input-mute"), other, QStringLiteral("0")}),
                     "the other box's ring ended with the answered one's");
        }
        // The theme's alarm beeps in pairs, 380 ms of sound a second apart: a recording that
        // goes on 1.5 s after the unmute holds at least one whole pair, wherever it began.
        QTest::qWait(tone ? 1200 : 1500);
        sink.stop();
        QTRY_VERIFY(box.isNull());
        QVERIFY(openBox(leftOpen));

        const AfterStop after = afterStop(sink, at);
        qInfo("the answered box's ring: last sample recorded %.1f ms after the answer; the other's heard %.0f ms "
              "after it, for %.0f ms",
              after.stopMs, after.nextMs, after.nextLengthMs);
        QVERIFY2(after.stopMs <= StopMs, qPrintable(QStringLiteral("the ring went on %1 ms").arg(after.stopMs)));
        QVERIFY2(after.nextMs >= 0, "the other box's ring was not heard");
        if (tone) {
            const WaveFile ownTone = AlertSound::tone();
            const double toneMs = 1000.0 * double(ownTone.samples.size()) / ownTone.sampleRate;
            // The whole tone, and nothing after it.
            QVERIFY2(std::abs(after.nextLengthMs - toneMs) < 15,
                     qPrintable(QStringLiteral("the other box's tone lasted %1 ms").arg(after.nextLengthMs)));
        } else {
            // The recorder dates each sample back from the end of the read that brought it: the
            // first samples of a read that came after the unmute can be dated a few milliseconds
            // before it was asked for (seen: 1.6 ms). An unmuted ring is heard hundreds sooner.
            constexpr double ReadSlackMs = 10;
            QVERIFY2(after.nextMs >= unmutedMs - ReadSlackMs,
                     qPrintable(QStringLiteral("heard %1 ms after the answer, before the other was let be heard at %2 ms")
                                    .arg(after.nextMs)
                                    .arg(unmutedMs)));
            QVERIFY2(after.nextLengthMs > 300, qPrintable(QStringLiteral("the other box's ring lasted %1 ms")
                                                                  .arg(after.nextLengthMs)));
        }
    }

    void streamsNamedForTheMixer_data()
    {
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("mediaName");
        QTest::newRow("the theme's alarm") << "theme" << "07:30Подъём";
        QTest::newRow("our own tone") << "tone" << "07:35Ещё раз";
        QTest::newRow("the voice") << "voice" << "Время";
    }

    // A volume mixer shows each of the clock's sounds under the clock's name and icon, says what
    // plays, and can apply the desktop's rules for event sounds to it.
    void streamsNamedForTheMixer()
    {
        QFETCH(QString, sound);
        QFETCH(QString, mediaName);
        AlertSound alert(sound == u"theme" ? QByteArray(AlertSound::AlarmEvent) : QByteArray("tiktak-no-such-sound"));
        VoicePlayer voice;
        if (sound == u"voice") {
            QString error;
            QVERIFY2(voice.Prepare(&error), qPrintable(error)); // its stream stays connected for a while
        } else {
            alert.play(mediaName);
        }
        // Sounds of the tests before may still be playing: this one is found by what it plays.
        QList<QMap<QString, QString>> inputs;
        QElapsedTimer waited;
        waited.start();
        do {
            inputs = sinkInputs();
            inputs.removeIf([&](const auto &p) { return p.value(QStringLiteral("media.name")) != mediaName; });
        } while (inputs.isEmpty() && waited.elapsed() < 2000 && (QTest::qWait(20), true));
        QCOMPARE(inputs.size(), 1);
        const QMap<QString, QString> &p = inputs.first();
        QCOMPARE(p.value(QStringLiteral("application.name")), QStringLiteral("Тиктаковорчалька"));
        QCOMPARE(p.value(QStringLiteral("application.icon_name")), QStringLiteral("tiktak"));
        QCOMPARE(p.value(QStringLiteral("application.id")), QStringLiteral("io.github.tiktak_clock.tiktak"));
        QCOMPARE(p.value(QStringLiteral("media.name")), mediaName);
        QCOMPARE(p.value(QStringLiteral("media.role")), QStringLiteral("event"));
    }

    // Without any sound server the reminder is silent, and still shown.
    void noSoundServer()
    {
        if (!qEnvironmentVariable("PULSE_SERVER").startsWith(QStringLiteral("unix:/nonexistent")))
            QSKIP("run by the reminder_noserver test, without a sound server");
        QElapsedTimer took;
        took.start();
        {
            AlertSound sound;
            sound.play(QStringLiteral("тест"));
            QVERIFY(took.elapsed() < 10);
            ReminderBox::show(Reminder::of(QStringLiteral("09:00 Без звука"), true));
            QCOMPARE(openBoxes().size(), 1);
            QTest::qWait(1500); // the theme and then our own output have been tried
        }
        QVERIFY2(took.elapsed() < 5000, "the sound did not end");
    }
};

QTEST_MAIN(TestReminder)
#include "tst_reminder.moc"
