// Speaks through the real player into a private sound server and checks what came out.
#include "SinkRecorder.h"
#include "SliceMatcher.h"
#include "platform/WaveFile.h"
#include "speech/Composer.h"
#include "speech/VoicePlayer.h"

#include <QTest>
#include <QThread>

#include <algorithm>

namespace {

using Clock = SinkRecorder::Clock;

struct Request
{
    qint32 start, end, adjust;
    Clock::time_point at;
    int burst; // requests of one burst follow each other back to back
};

class TimedPlayer : public PiecePlayer
{
public:
    explicit TimedPlayer(PiecePlayer &inner)
        : m_inner(inner)
    {
    }
    void PlayPiece(qint32 start, qint32 end, qint32 adjust) override
    {
        requests.push_back({start, end, adjust, Clock::now(), burst});
        m_inner.PlayPiece(start, end, adjust);
    }
    std::vector<Request> requests;
    int burst = 0;

private:
    PiecePlayer &m_inner;
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

class TestSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slicesArriveExactAndOnTime()
    {
        WaveFile voice;
        QVERIFY(voice.read(QStringLiteral(":/voice.wav")));
        const int rate = voice.sampleRate;
        const auto frames = [rate](double msecs) { return qint64(msecs * rate / 1000); };

        VoicePlayer player;
        QString error;
        QVERIFY2(player.Prepare(&error), qPrintable(error));
        SinkRecorder recorder(rate);
        QVERIFY2(recorder.start(&error), qPrintable(error));

        // Two times back to back; the one-minute form whose минут is cut short by the "а";
        // then, after the stream has gone idle, a four-piece hour.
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

        const auto &played = recorder.samples();
        const qint64 ramp = frames(5);
        const qint64 tolerance = frames(10);
        SliceMatcher matcher(voice.samples, played, ramp);
        const auto &req = timed.requests;
        QCOMPARE(req.size(), size_t(17));

        qint64 from = 0;
        std::vector<qint64> onsets;
        std::vector<double> latencies;
        for (size_t k = 0; k < req.size(); ++k) {
            const Request &r = req[k];
            const qint64 s = frames(r.start), e = frames(r.end);
            const bool followed = k + 1 < req.size() && req[k + 1].burst == r.burst;
            // A request that follows at once replaces what is left of this slice.
            const qint64 audible = followed ? std::min(e - s, frames(r.end - r.start + r.adjust)) : e - s;
            const QByteArray what = QStringLiteral("piece %1 (%2-%3)").arg(k).arg(r.start).arg(r.end).toUtf8();

            const qint64 onset = matcher.find(s, e, from);
            QVERIFY2(onset >= 0, what + " was not played");
            QVERIFY2(matcher.mismatches(onset, s, audible - (followed ? tolerance : 0)) == 0,
                     what + " was not played sample for sample");
            if (!onsets.empty()) {
                const double heard = (onset - onsets.back()) * 1000.0 / rate;
                const double asked = ms(r.at - req[k - 1].at);
                QVERIFY2(std::abs(heard - asked) <= 10,
                         what + QByteArray(" began ") + QByteArray::number(heard - asked, 'f', 1)
                             + " ms off the wait before it");
            }
            if (r.adjust < 0 && followed) {
                // The cut tail must not sound.
                const qint64 cut = s + audible + tolerance;
                const qint64 tail = std::count_if(voice.samples.begin() + cut, voice.samples.begin() + e - ramp,
                                                  [](qint16 v) { return v != 0; });
                QVERIFY2(tail == 0 || matcher.audibleMatches(onset + (cut - s), cut, e - ramp) < tail / 10,
                         what + " played the tail that its adjust cuts off");
            }
            latencies.push_back(ms(recorder.arrival(onset) - r.at));
            onsets.push_back(onset);
            from = onset + audible - tolerance;
        }
        std::sort(latencies.begin(), latencies.end());
        qInfo("onset latency: median %.1f ms, max %.1f ms", latencies[latencies.size() / 2], latencies.back());
        QVERIFY2(latencies.back() < 150, "a piece reached the speaker more than 150 ms after its request");
    }
};

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
