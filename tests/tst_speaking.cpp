// The clock answers the keyboard and opens its menu while it speaks: a key or the menu key, sent
// by another thread at a set moment of a spoken time (as the window system hands them in), is
// handled through the event loop at once, with the real voice playing into the test sound server.
#include "clock/U_clock.h"
#include "controls/ErrorBox.h"
#include "controls/MarginMenu.h"
#include "platform/TimeSource.h"
#include "speech/VoicePlayer.h"
#include "TestKit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Posts `event` (made on the program's thread, with its input device) to `window` from a thread of
// its own at `moment`, as the window system's input arrives whatever the program's thread is doing;
// joined, it tells when it was sent.
class LaterEvent
{
public:
    LaterEvent(QWindow *window, Clock::time_point moment, QEvent *event)
        : m_thread([this, window, moment, event] {
            std::this_thread::sleep_until(moment);
            m_sent = Clock::now();
            QCoreApplication::postEvent(window, event);
        })
    {
    }
    ~LaterEvent() { sent(); }

    Clock::time_point sent()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_sent;
    }

private:
    Clock::time_point m_sent;
    std::thread m_thread;
};

// 14:30 is a long time to say (2.9 s), its hour alone 1.6 s.
const QDateTime LongTime(QDate(2026, 12, 13), QTime(14, 30, 10));

} // namespace

class TestSpeaking : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_errors;
    VoicePlayer m_voice;

    // Says a long time, as the menu's item does.
    static void startSpeaking(TF_clock &clock)
    {
        setNow(LongTime);
        clock.BitBtn1Click(clock.N2);
    }

    static void waitUntilSaid(TF_clock &clock)
    {
        if (clock.speaking()) {
            QSignalSpy ended(&clock, &TF_clock::speechEnded);
            QVERIFY(ended.wait(10000));
        }
    }

    // How long the menu took to open, from its key being sent until it is first painted; sent
    // 0.3 s into a spoken time, or with the clock silent.
    double menuOpens(TF_clock &clock, bool speaking, bool *whileSpeaking = nullptr)
    {
        Clock::time_point painted;
        bool paintedSpeaking = false;
        struct PaintWatch : QObject
        {
            std::function<void()> onPaint;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint && onPaint)
                    std::exchange(onPaint, nullptr)();
                return false;
            }
        } watch;
        watch.onPaint = [&] {
            painted = Clock::now();
            paintedSpeaking = clock.speaking();
        };
        clock.RxPopupMenu1->installEventFilter(&watch);
        const Clock::time_point start = Clock::now();
        LaterEvent key(clock.windowHandle(), start + std::chrono::milliseconds(300),
                       new QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(1, 1)));
        if (speaking)
            startSpeaking(clock);
        const bool opened = QTest::qWaitFor([&] { return painted != Clock::time_point(); }, 5000);
        clock.RxPopupMenu1->removeEventFilter(&watch);
        const Clock::time_point sent = key.sent();
        clock.RxPopupMenu1->hide();
        if (whileSpeaking)
            *whileSpeaking = paintedSpeaking;
        waitUntilSaid(clock);
        return opened ? msBetween(sent, painted) : 1e9;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        ErrorBox::setSink([this](const QString &text) { m_errors << text; });
        QString error;
        QVERIFY2(m_voice.Prepare(&error), qPrintable(error));
    }

    void cleanup()
    {
        TimeSource::set({});
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u' ')));
    }

    // The say-time command returns at once, and the speech ends when the waits of its pieces
    // are over, not before.
    void saidWhileTheThreadGoesOn()
    {
        TF_clock clock(&m_voice);
        clock.Timer3->stop();
        QSignalSpy ended(&clock, &TF_clock::speechEnded);
        const Clock::time_point start = Clock::now();
        startSpeaking(clock);
        const double held = msBetween(start, Clock::now());
        QVERIFY2(held < 50, qPrintable(QString::number(held)));
        QVERIFY(clock.speaking());
        QVERIFY(ended.wait(10000));
        // четыр надцать часов | три дцать минут: 445 + 440 + 730 + 185 + 420 + 670 ms
        const double took = msBetween(start, Clock::now());
        QVERIFY2(took >= 2890 && took < 2890 + 100, qPrintable(QString::number(took)));
        QVERIFY(!clock.speaking());
    }

    // A key pressed 0.3 s into a spoken time moves the focus within 100 ms, while the time is
    // still being said.
    void keyMovesTheFocusWhileSpeaking()
    {
        TF_clock clock(&m_voice);
        clock.Timer3->stop();
        clock.show();
        QApplication::setActiveWindow(&clock);
        QVERIFY(QTest::qWaitForWindowActive(&clock));
        QWidget *first = QApplication::focusWidget();
        QVERIFY(first);
        Clock::time_point moved;
        bool movedSpeaking = false;
        QObject watch; // the connection goes with this function's variables
        connect(qApp, &QApplication::focusChanged, &watch, [&](QWidget *, QWidget *now) {
            if (now != first && moved == Clock::time_point()) {
                moved = Clock::now();
                movedSpeaking = clock.speaking();
            }
        });
        const Clock::time_point start = Clock::now();
        LaterEvent press(clock.windowHandle(), start + std::chrono::milliseconds(300),
                         new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        startSpeaking(clock);
        QTRY_VERIFY_WITH_TIMEOUT(moved != Clock::time_point(), 5000);
        const double took = msBetween(press.sent(), moved);
        qInfo("the focus moved %.1f ms after the key", took);
        QVERIFY2(took < 100, qPrintable(QString::number(took)));
        QVERIFY(movedSpeaking);
        QVERIFY(QApplication::focusWidget() != first);
        waitUntilSaid(clock);
    }

    // The menu opens as fast while the clock speaks as when it is silent (within 1.2 times),
    // compared by the medians of several openings, taken in turns.
    void menuOpensWhileSpeaking()
    {
        TF_clock clock(&m_voice);
        clock.Timer3->stop();
        clock.show();
        QApplication::setActiveWindow(&clock);
        QVERIFY(QTest::qWaitForWindowActive(&clock));
        menuOpens(clock, false); // the menu's window made once
        std::vector<double> idle, speaking;
        for (int i = 0; i < 7; ++i) {
            idle.push_back(menuOpens(clock, false));
            bool whileSpeaking = false;
            speaking.push_back(menuOpens(clock, true, &whileSpeaking));
            QVERIFY(whileSpeaking);
        }
        const double quiet = median(idle), busy = median(speaking);
        qInfo("the menu opened in %.1f ms silent, %.1f ms speaking (medians of %zu)", quiet, busy, idle.size());
        QVERIFY2(busy <= 1.2 * quiet, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(busy).arg(quiet)));
    }
};

QTEST_MAIN(TestSpeaking)
#include "tst_speaking.moc"
