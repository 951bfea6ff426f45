// The voice and the reminder sound through sound-server trouble: the server missing at start,
// killed in the middle of speech, started again, and its default output changed; against a
// server the test runs and kills itself.
#include "clock/U_clock.h"
#include "controls/ErrorBox.h"
#include "PlaybackAnalysis.h"
#include "PulseServer.h"
#include "SinkRecorder.h"
#include "SliceMatcher.h"
#include "sound/AlertSound.h"
#include "sound/WaveFile.h"
#include "speech/Composer.h"
#include "speech/VoicePlayer.h"
#include "TestKit.h"

#include <QAction>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <thread>

namespace {

QDateTime at(const char *hhmmss)
{
    return QDateTime(QDate(2026, 12, 13), QTime::fromString(QString::fromLatin1(hhmmss), QStringLiteral("hh:mm:ss")));
}

// How long the pieces from `from` on hold the speaking thread by their own waits.
qint64 ownWaitsMs(const std::vector<TimedRequest> &requests, size_t from)
{
    qint64 ms = 0;
    for (size_t k = from; k < requests.size(); ++k)
        ms += std::max<qint64>(0, qint64(requests[k].end) - requests[k].start + requests[k].adjust);
    return ms;
}

// Why the pieces from `from` on were not heard whole and joined; empty when they were.
QString notWhole(const WaveFile &voice, const SinkRecorder &recorder, std::vector<TimedRequest> requests, size_t from)
{
    requests.erase(requests.begin(), requests.begin() + qint64(from));
    if (requests.empty())
        return QStringLiteral("nothing was asked for");
    const std::vector<PieceOutcome> outcome = analysePlayback(voice, recorder, requests);
    for (size_t k = 0; k < requests.size(); ++k) {
        const QString what = QStringLiteral("piece %1 (%2-%3)").arg(k).arg(requests[k].start).arg(requests[k].end);
        if (!outcome[k].found)
            return what + QStringLiteral(" was not heard");
        if (!outcome[k].exact)
            return what + QStringLiteral(" was not heard whole");
        if (k > 0 && std::abs(outcome[k].joinMs) > 10)
            return what + QStringLiteral(" joined %1 ms off").arg(outcome[k].joinMs);
    }
    qInfo("onset of the first piece: %.1f ms", outcome[0].latencyMs);
    return {};
}

// The loudest sample the sink played while `request` ran and for `ms` after it.
int loudest(const std::function<void()> &request, int ms, bool *tone = nullptr)
{
    SinkRecorder recorder;
    QString error;
    if (!recorder.start(&error)) {
        qWarning("%s", qPrintable(error));
        return -1;
    }
    request();
    QTest::qWait(ms);
    recorder.stop();
    const std::vector<qint16> &s = recorder.samples();
    int peak = 0;
    for (qint16 v : s)
        peak = std::max(peak, std::abs(int(v)));
    if (tone) {
        // The middle of our own tone's first beep, sample for sample (alike, where resampled).
        const std::vector<qint16> own = AlertSound::tone().samples;
        const qint16 *middle = own.data() + qint64(own.size()) / 6;
        *tone = SliceMatcher::search(s, middle - 200, 400, SliceMatcher::forTestServer()) >= 0;
    }
    return peak;
}

// A sample this far from zero is heard.
constexpr int Audible = 1000;

} // namespace

class TestSoundServer : public QObject
{
    Q_OBJECT

    PulseServer m_server; // PULSE_SERVER points at its socket from the start
    QTemporaryDir m_config;
    QStringList m_errors;
    WaveFile m_voice;

    // Runs the clock's announcement tick at the given time; how long it held the thread. A speech
    // it started is waited for (the thread handles events meanwhile) until it has been said.
    static qint64 tick(TF_clock &clock, const char *time)
    {
        setNow(at(time));
        QElapsedTimer took;
        took.start();
        ErrorBox::guard([&] { clock.Timer3Timer(); });
        const qint64 held = took.elapsed();
        if (clock.speaking()) {
            QSignalSpy ended(&clock, &TF_clock::speechEnded);
            if (!ended.wait(10000))
                qWarning("the speech did not end");
        }
        return held;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        ErrorBox::setSink([this](const QString &text) { m_errors << text; });
        QVERIFY(m_voice.read(QStringLiteral(":/voice.wav")));
    }

    void init()
    {
        m_errors.clear();
        TimeSource::set({});
    }

    // First, while no server has run yet: the clock goes on silent, as it always has, and
    // stays so when a server turns up later; it does not try again.
    void noServerAtStart()
    {
        QVERIFY(!m_server.isRunning());
        TF_clock clock;
        clock.Timer3->stop();
        clock.show(); // the voice is prepared once the window is up
        // The voice is prepared on a thread of its own: the caption follows within the second.
        QTRY_COMPARE_WITH_TIMEOUT(clock.windowTitle(), QStringLiteral("Silent"), 3000);
        QVERIFY(!clock.hasVoice()); // what the bus service is told
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));

        QElapsedTimer took;
        took.start();
        clock.N2->trigger(); // say the time
        clock.N151->setChecked(true);
        tick(clock, "12:15:05");
        tick(clock, "12:15:15");
        QVERIFY2(took.elapsed() < 200, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(m_errors, (QStringList{"No MCI device open.", "No MCI device open."}));
        VoicePlayer fresh; // the server itself is fine
        QVERIFY2(fresh.Prepare(&error), qPrintable(error));
    }

    // The server is killed during an announcement or in the silence after it, and started
    // again on the same socket at once or seconds later. The clock's ticks go on, holding the
    // thread no longer than their own speech, and the first announcement after the server is
    // back is heard whole, from the same player.
    void serverKilledAndRestarted_data()
    {
        QTest::addColumn<bool>("midSpeech");
        QTest::addColumn<int>("downMs");
        QTest::newRow("killed mid-speech, back at once") << true << 0;
        QTest::newRow("killed mid-speech, back after 5 s") << true << 5000;
        QTest::newRow("killed in the silence after, back after 5 s") << false << 5000;
    }

    void serverKilledAndRestarted()
    {
        QFETCH(bool, midSpeech);
        QFETCH(int, downMs);
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        VoicePlayer player;
        QVERIFY2(player.Prepare(&error), qPrintable(error));
        TimedPlayer timed(player);
        TF_clock clock(&timed);
        clock.Timer3->stop(); // the test runs the ticks
        clock.N151->setChecked(true);

        std::thread killer;
        if (midSpeech) // 12:00 lasts 2.7 s; the server dies inside "двенадцать"
            killer = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                m_server.kill();
            });
        qint64 took = tick(clock, "12:00:05");
        if (killer.joinable())
            killer.join();
        else
            m_server.kill();
        QVERIFY(!timed.requests.empty());
        QVERIFY2(took <= ownWaitsMs(timed.requests, 0) + 200, qPrintable(QString::number(took)));

        // The next mark with no server: spoken into nothing, on time, with no error.
        tick(clock, "12:14:55"); // between marks: the latch opens, the stream is warmed up
        size_t from = timed.requests.size();
        took = tick(clock, "12:15:05");
        QVERIFY(timed.requests.size() > from);
        QVERIFY2(took <= ownWaitsMs(timed.requests, from) + 200, qPrintable(QString::number(took)));
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u' ')));

        QThread::msleep(quint64(downMs));
        QVERIFY2(m_server.start(&error), qPrintable(error));
        SinkRecorder recorder(m_voice.sampleRate);
        QVERIFY2(recorder.start(&error), qPrintable(error));
        tick(clock, "12:29:55");
        from = timed.requests.size();
        tick(clock, "12:30:05");
        QThread::msleep(300);
        recorder.stop();
        const QString fault = notWhole(m_voice, recorder, timed.requests, from);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u' ')));
    }

    // The user picks another default output while the clock runs: the next speech goes to it,
    // also when its stream was still connected; a speech in progress ends where it began.
    void defaultOutputChanges()
    {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        const QByteArray module = PulseServer::pactl(QStringList{"load-module", "module-null-sink", "sink_name=out2"}
                                                     + m_server.sinkFormat()).trimmed();
        QVERIFY(!module.isEmpty());
        const auto unload = qScopeGuard([&] {
            PulseServer::pactl({"set-default-sink", "out"});
            PulseServer::pactl({"unload-module", QString::fromLatin1(module)});
        });
        VoicePlayer player;
        QVERIFY2(player.Prepare(&error), qPrintable(error));
        TimedPlayer timed(player);

        // Connected to "out"; the new default is chosen while the stream idles.
        Composer::SayNumber(timed, 14, Composer::KindHour);
        QVERIFY(!PulseServer::pactl({"set-default-sink", "out2"}).isNull());
        QThread::msleep(1500);
        {
            SinkRecorder out2(m_voice.sampleRate, "out2");
            QVERIFY2(out2.start(&error), qPrintable(error));
            const size_t from = timed.requests.size();
            Composer::SayNumber(timed, 22, Composer::KindHour);
            QThread::msleep(300);
            out2.stop();
            const QString fault = notWhole(m_voice, out2, timed.requests, from);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }

        // Back to "out" in the middle of a minute: what was heard before the switch was heard
        // on "out2", and the next speech is heard on "out".
        SinkRecorder out2(m_voice.sampleRate, "out2"), out(m_voice.sampleRate, "out");
        QVERIFY2(out2.start(&error), qPrintable(error));
        QVERIFY2(out.start(&error), qPrintable(error));
        const size_t minute = timed.requests.size();
        std::chrono::steady_clock::time_point switching;
        std::thread user([&switching] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            switching = std::chrono::steady_clock::now();
            PulseServer::pactl({"set-default-sink", "out"});
        });
        Composer::SayNumber(timed, 41, Composer::KindMinute);
        user.join();
        QThread::msleep(1500);
        const size_t next = timed.requests.size();
        Composer::SayNumber(timed, 9, Composer::KindHour);
        QThread::msleep(300);
        out2.stop();
        out.stop();
        // The pieces that had ended before the switch began (they sound 30-50 ms after their
        // request).
        size_t before = minute;
        while (before + 1 < next && timed.requests[before + 1].at + std::chrono::milliseconds(60) < switching)
            ++before;
        QString fault = notWhole(m_voice, out2, {timed.requests.begin(), timed.requests.begin() + qint64(before)}, minute);
        QVERIFY2(before == minute || fault.isEmpty(), qPrintable(fault));
        fault = notWhole(m_voice, out, timed.requests, next);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The reminder's sound comes back after a restart: the theme's alarm (not our tone in its
    // place), and our own tone where the theme has no such sound.
    void alertSoundAfterRestart_data()
    {
        QTest::addColumn<QByteArray>("eventId");
        QTest::addColumn<bool>("tone");
        QTest::newRow("the theme's alarm") << QByteArray(AlertSound::AlarmEvent) << false;
        QTest::newRow("not in the theme: own tone") << QByteArray("tiktak-no-such-sound") << true;
    }

    void alertSoundAfterRestart()
    {
        QFETCH(QByteArray, eventId);
        QFETCH(bool, tone);
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        AlertSound sound(eventId);
        bool wasTone = false;
        QVERIFY(loudest([&] { sound.play(QStringLiteral("07:30 Подъём")); }, 1500, &wasTone) >= Audible);
        QCOMPARE(wasTone, tone);
        m_server.kill();
        sound.play(QStringLiteral("07:45 Без сервера")); // into nothing
        QThread::msleep(4000);
        QVERIFY2(m_server.start(&error), qPrintable(error));
        QVERIFY(loudest([&] { sound.play(QStringLiteral("08:00 Завтрак")); }, 1500, &wasTone) >= Audible);
        QCOMPARE(wasTone, tone);
    }
};

QTEST_MAIN(TestSoundServer)
#include "tst_soundserver.moc"
