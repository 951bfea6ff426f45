// The comparison of played sound with the voice where the sound server resamples it: an
// intact slice, shifted by a fraction of a frame as a resampler leaves it, is found at its
// place and taken as whole; a gap, a slice off its place or a missing slice are not.
#include "SliceMatcher.h"
#include "sound/WaveFile.h"

#include <QTest>

#include <cmath>

namespace {

constexpr int Rate = 22050;
qint64 frames(double ms) { return qint64(ms * Rate / 1000); }

// What a resampling server plays of voice frames [start, end) at `onset` of a second and a half
// of silence: the slice delayed by `fraction` of a frame (linear interpolation, which also
// dulls the highest sounds a little, as a resampler's filter does) and 1.41 times as loud.
std::vector<qint16> resampled(const std::vector<qint16> &voice, qint64 start, qint64 end, qint64 onset, double fraction)
{
    std::vector<qint16> out(size_t(frames(1500)), 0);
    for (qint64 f = start; f < end; ++f) {
        const double a = voice[size_t(f)], b = f > 0 ? voice[size_t(f - 1)] : 0;
        const double v = 1.41 * ((1 - fraction) * a + fraction * b);
        out[size_t(onset + f - start)] = qint16(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}

} // namespace

class TestSliceMatcher : public QObject
{
    Q_OBJECT

    WaveFile m_voice;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_voice.read(QStringLiteral(":/voice.wav"))); }

    void correlated_data()
    {
        QTest::addColumn<int>("startMs"); // the slice of the voice
        QTest::addColumn<int>("endMs");
        QTest::addColumn<double>("fraction"); // the resampler's delay, in frames
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("intact");
        // "двадцать", "час", "минут": voiced sounds and hisses.
        for (const auto &[start, end] : {std::pair{4550, 5200}, std::pair{6250, 6570}, std::pair{7230, 7900}}) {
            const QByteArray w = QByteArray::number(start);
            QTest::newRow(w + " whole") << start << end << 0.0 << "" << true << true;
            QTest::newRow(w + " whole, 0.5 frame late") << start << end << 0.5 << "" << true << true;
            QTest::newRow(w + " 5 ms gap") << start << end << 0.3 << "gap" << true << false;
            QTest::newRow(w + " 1 ms late") << start << end << 0.0 << "late" << true << false;
            QTest::newRow(w + " a later part moved 1 ms") << start << end << 0.0 << "moved" << true << false;
            QTest::newRow(w + " not played") << start << end << 0.0 << "missing" << false << false;
        }
    }

    void correlated()
    {
        QFETCH(int, startMs);
        QFETCH(int, endMs);
        QFETCH(double, fraction);
        QFETCH(QString, fault);
        QFETCH(bool, found);
        QFETCH(bool, intact);
        const qint64 s = frames(startMs), e = frames(endMs), onset = frames(300);
        std::vector<qint16> played = resampled(m_voice.samples, s, e, onset, fraction);
        const qint64 middle = onset + (e - s) / 2;
        if (fault == "gap")
            std::fill(played.begin() + middle, played.begin() + middle + frames(5), 0);
        if (fault == "late")
            played.insert(played.begin() + onset, size_t(frames(1)), 0);
        if (fault == "moved")
            played.insert(played.begin() + middle, size_t(frames(1)), 0);
        if (fault == "missing")
            std::fill(played.begin(), played.end(), 0);

        const SliceMatcher matcher(m_voice.samples, played, frames(5), SliceMatcher::Compare::Correlated);
        const qint64 at = matcher.find(s, e, onset - frames(50), onset + frames(50));
        QCOMPARE(at >= 0, found);
        if (!found)
            return;
        // Found where it was put (the late slice a millisecond later), to the frame (half a
        // frame late is either of two).
        const qint64 put = onset + (fault == "late" ? frames(1) : 0);
        QVERIFY2(at == put || (fraction >= 0.5 && at == put + 1), qPrintable(QString::number(at - put)));
        QCOMPARE(matcher.intact(onset, s, e - s), intact);
    }

    // The same slices sample for sample: a fraction of a frame is already a difference there.
    void exactIsStrict()
    {
        const qint64 s = frames(6250), e = frames(6570), onset = frames(300);
        const std::vector<qint16> same = resampled(m_voice.samples, s, e, onset, 0);
        std::vector<qint16> unchanged(same.size(), 0);
        std::copy(m_voice.samples.begin() + s, m_voice.samples.begin() + e, unchanged.begin() + onset);
        const SliceMatcher exact(m_voice.samples, unchanged, frames(5), SliceMatcher::Compare::Exact);
        QCOMPARE(exact.find(s, e, 0, qint64(unchanged.size())), onset);
        QVERIFY(exact.intact(onset, s, e - s));
        const SliceMatcher louder(m_voice.samples, same, frames(5), SliceMatcher::Compare::Exact);
        QCOMPARE(louder.find(s, e, 0, qint64(same.size())), -1);
        QVERIFY(!louder.intact(onset, s, e - s));
    }

    // The tone of the reminder, looked for in a recording.
    void search()
    {
        const qint64 s = frames(4550), e = frames(5200);
        const std::vector<qint16> played = resampled(m_voice.samples, s, e, frames(200), 0.4);
        const qint16 *pattern = m_voice.samples.data() + s + frames(100);
        QCOMPARE(SliceMatcher::search(played, pattern, 400, SliceMatcher::Compare::Correlated),
                 frames(200) + frames(100));
        QCOMPARE(SliceMatcher::search(played, pattern, 400, SliceMatcher::Compare::Exact), -1);
        const std::vector<qint16> silence(played.size(), 0);
        QCOMPARE(SliceMatcher::search(silence, pattern, 400, SliceMatcher::Compare::Correlated), -1);
    }
};

QTEST_GUILESS_MAIN(TestSliceMatcher)
#include "tst_slicematcher.moc"
