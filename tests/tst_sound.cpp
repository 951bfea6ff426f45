// Speaks through the real player into a private sound server and checks what came out.
#include "PlaybackAnalysis.h"
#include "SinkRecorder.h"
#include "sound/AudioOutput.h"
#include "sound/PulseStream.h"
#include "sound/WaveFile.h"
#include "speech/Composer.h"
#include "speech/PieceList.h"
#include "speech/VoicePlayer.h"

#include <QProcess>
#include <QTest>
#include <QThread>

#include <algorithm>

class TestSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The pieces asked for one by one, each once the wait of the one before is over (tiktak-say),
    // or handed over as one speech, which the output thread times by itself (the clock).
    void slicesArriveExactAndOnTime_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("one by one") << false;
        QTest::newRow("a whole speech") << true;
    }

    void slicesArriveExactAndOnTime()
    {
        QFETCH(bool, whole);
        WaveFile voice;
        QVERIFY(voice.read(QStringLiteral(":/voice.wav")));
        VoicePlayer player;
        QString error;
        QVERIFY2(player.Prepare(&error), qPrintable(error));
        SinkRecorder recorder(voice.sampleRate);
        QVERIFY2(recorder.start(&error), qPrintable(error));

        // Two numbers back to back; the one-minute form whose минут is cut short by its "а";
        // then, after the stream has gone idle, a four-piece hour and a minute.
        TimedPlayer timed(player);
        QObject context;
        const auto say = [&](std::initializer_list<std::pair<quint16, quint16>> numbers) {
            if (!whole) {
                for (const auto &[value, kind] : numbers)
                    Composer::SayNumber(timed, value, kind);
                return;
            }
            PieceList speech;
            for (const auto &[value, kind] : numbers)
                Composer::SayNumber(speech, value, kind);
            bool ended = false;
            speech.cue([&ended] { ended = true; });
            timed.Speak(speech, &context);
            QTRY_VERIFY_WITH_TIMEOUT(ended, 5000);
        };
        say({{14, Composer::KindHour}, {30, Composer::KindMinute}});
        QThread::msleep(300);
        timed.burst = 1;
        say({{1, Composer::KindMinute}});
        QThread::msleep(2500);
        timed.burst = 2;
        say({{22, Composer::KindHour}, {41, Composer::KindMinute}});
        QThread::msleep(400);
        recorder.stop();

        const auto &req = timed.requests;
        QCOMPARE(req.size(), size_t(17));
        const std::vector<PieceOutcome> outcome = analysePlayback(voice, recorder, req);
        std::vector<double> latencies;
        for (size_t k = 0; k < req.size(); ++k) {
            const PieceOutcome &o = outcome[k];
            const QByteArray what = QStringLiteral("piece %1 (%2-%3)").arg(k).arg(req[k].start).arg(req[k].end).toUtf8();
            QVERIFY2(o.found, what + " was not played");
            QVERIFY2(o.exact, what + " was not played whole");
            QVERIFY2(k == 0 || req[k - 1].burst != req[k].burst || o.joined, what + " has no measured join");
            QVERIFY2(std::abs(o.joinMs) <= 10,
                     what + " began " + QByteArray::number(o.joinMs, 'f', 1) + " ms off the wait before it");
            QVERIFY2(!o.tailPlayed, what + " played the tail that its adjust cuts off");
            latencies.push_back(o.latencyMs);
        }
        // After the last piece of each burst the sink is silent until the next burst.
        for (size_t k = 0; k < req.size(); ++k) {
            if (k + 1 < req.size() && req[k + 1].burst == req[k].burst)
                continue;
            const qint64 after = outcome[k].end + voice.sampleRate / 100; // its fade-out, resampled
            const qint64 until = k + 1 < req.size() ? outcome[k + 1].onset : qint64(recorder.samples().size());
            const int peak = loudestPlayed(recorder, after, until);
            QVERIFY2(peak < NothingAbove, qPrintable(QStringLiteral("after piece %1 the sink played %2 at most")
                                                         .arg(k).arg(peak)));
        }
        std::sort(latencies.begin(), latencies.end());
        qInfo("onset latency: median %.1f ms, max %.1f ms", latencies[latencies.size() / 2], latencies.back());
        QVERIFY2(latencies.back() < 150, "a piece reached the speaker more than 150 ms after its request");
    }

    // A silent stream is let go, and speech brings it back at once, whole and on time.
    void silentStreamIsLetGoAndComesBack()
    {
        AudioOutput::setCloseAfter(400);
        WaveFile voice;
        QVERIFY(voice.read(QStringLiteral(":/voice.wav")));
        VoicePlayer player;
        QString error;
        QVERIFY2(player.Prepare(&error), qPrintable(error));
        QCOMPARE(streams(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(streams(), 0, 2000);

        SinkRecorder recorder(voice.sampleRate);
        QVERIFY2(recorder.start(&error), qPrintable(error));
        TimedPlayer timed(player);
        Composer::SayNumber(timed, 22, Composer::KindHour);
        QThread::msleep(400);
        recorder.stop();
        const auto &req = timed.requests;
        const std::vector<PieceOutcome> outcome = analysePlayback(voice, recorder, req);
        for (size_t k = 0; k < req.size(); ++k) {
            QVERIFY2(outcome[k].exact, qPrintable(QStringLiteral("piece %1 was not played whole").arg(k)));
            QVERIFY2(k == 0 || std::abs(outcome[k].joinMs) <= 10, qPrintable(QStringLiteral("piece %1 joined badly").arg(k)));
        }
        qInfo("onset from a disconnected stream: %.1f ms", outcome[0].latencyMs);
        QVERIFY(outcome[0].latencyMs < 150);

        // Gone again after the silence; a warm-up connects it without playing anything.
        QTRY_COMPARE_WITH_TIMEOUT(streams(), 0, 3000);
        player.WarmUp();
        QTRY_COMPARE_WITH_TIMEOUT(streams(), 1, 1000);
        AudioOutput::setCloseAfter(10000);
    }

    // A libpulse without the calls the stream makes is taken as no library at all: the stream
    // and the player give the text of a missing server and nothing of the library is called
    // (the stand-in aborts if it is), while the server itself would answer.
    void withoutLibrary()
    {
        if (qEnvironmentVariable("LD_LIBRARY_PATH") != QStringLiteral(TIKTAK_PULSE_STUB_DIR))
            QSKIP("run by the sound_nolibrary test, with a libpulse that lacks its calls");
        const char buffer[64] = {};
        for (int attempt = 0; attempt < 2; ++attempt) { // and the same when asked again
            PulseStream stream;
            QCOMPARE(stream.open(22050, 4410, 1764, 3000), QStringLiteral("No sound output device"));
            QVERIFY(!stream.isOpen());
            QVERIFY(!stream.isReady());
            QCOMPARE(stream.writableBytes(), 0);
            QVERIFY(!stream.write(buffer, sizeof buffer));
        }
        VoicePlayer player;
        QString error;
        QVERIFY(!player.Prepare(&error));
        QCOMPARE(error, QStringLiteral("No sound output device"));
    }

private:
    // A recorded sample at least this far from zero (-50 dBFS) is something played.
    static constexpr int NothingAbove = 100;

    // The streams the test sound server is playing.
    static int streams()
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        pactl.waitForFinished();
        return int(pactl.readAllStandardOutput().count('\n'));
    }
};

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
