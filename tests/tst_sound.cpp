// Speaks through the real player into a private sound server and checks what came out.
#include "PlaybackAnalysis.h"
#include "SinkRecorder.h"
#include "platform/WaveFile.h"
#include "speech/Composer.h"
#include "speech/VoicePlayer.h"

#include <QTest>
#include <QThread>

#include <algorithm>

class TestSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slicesArriveExactAndOnTime()
    {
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
        Composer::SayNumber(timed, 14, Composer::KindHour);
        Composer::SayNumber(timed, 30, Composer::KindMinute);
        QThread::msleep(300);
        timed.burst = 1;
        Composer::SayNumber(timed, 1, Composer::KindMinute);
        QThread::msleep(2500);
        timed.burst = 2;
        Composer::SayNumber(timed, 22, Composer::KindHour);
        Composer::SayNumber(timed, 41, Composer::KindMinute);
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
            QVERIFY2(o.exact, what + " was not played sample for sample");
            QVERIFY2(k == 0 || req[k - 1].burst != req[k].burst || o.joined, what + " has no measured join");
            QVERIFY2(std::abs(o.joinMs) <= 10,
                     what + " began " + QByteArray::number(o.joinMs, 'f', 1) + " ms off the wait before it");
            QVERIFY2(!o.tailPlayed, what + " played the tail that its adjust cuts off");
            latencies.push_back(o.latencyMs);
        }
        std::sort(latencies.begin(), latencies.end());
        qInfo("onset latency: median %.1f ms, max %.1f ms", latencies[latencies.size() / 2], latencies.back());
        QVERIFY2(latencies.back() < 150, "a piece reached the speaker more than 150 ms after its request");
    }
};

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
