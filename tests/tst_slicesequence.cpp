// How slices of the recording follow each other at the output: what the listener hears of them.
#include "sound/SliceSequence.h"

#include <QTest>

#include <cstdlib>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr qint64 Ramp = qint64(Rate) * SliceSequence::RampMs / 1000;

// A loud recording whose every frame is told apart by its value.
std::vector<qint16> recording(qint64 frames)
{
    std::vector<qint16> r(static_cast<size_t>(frames));
    for (qint64 i = 0; i < frames; ++i)
        r[size_t(i)] = qint16(10000 + i);
    return r;
}

struct Slice
{
    qint64 begin, end, at;
};

std::vector<qint16> play(const std::vector<qint16> &rec, const std::vector<Slice> &slices, qint64 frames)
{
    SliceSequence sequence(Rate);
    std::vector<qint16> out;
    size_t next = 0;
    for (qint64 f = 0; f < frames; ++f) {
        while (next < slices.size() && slices[next].at <= f) {
            sequence.queue(slices[next].begin, slices[next].end, slices[next].at);
            ++next;
        }
        out.push_back(sequence.next(rec, f));
    }
    return out;
}

} // namespace

class TestSliceSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each slice sounds its frames in order, untouched between its ramps; the frames of the ramps
    // are faded, never louder than the recording, and the outermost nearly silent.
    void slicesInTurn_data()
    {
        QTest::addColumn<qint64>("firstEnd");  // where the first slice ends in the recording
        QTest::addColumn<qint64>("secondAt");  // the stream frame where the second starts
        QTest::addColumn<qint64>("heardOfFirst"); // frames heard of the first
        QTest::addColumn<bool>("firstFadesOut");
        QTest::newRow("back to back") << qint64(2000) << qint64(1000) << qint64(1000) << true;
        QTest::newRow("a pause between") << qint64(2000) << qint64(1500) << qint64(1000) << true;
        // a negative wait: the next slice replaces the first before its end, which is not heard
        QTest::newRow("cut off by the next") << qint64(2000) << qint64(600) << qint64(600) << false;
        QTest::newRow("past the recording's end") << qint64(999999) << qint64(4000) << qint64(3000) << true;
    }

    void slicesInTurn()
    {
        QFETCH(qint64, firstEnd);
        QFETCH(qint64, secondAt);
        QFETCH(qint64, heardOfFirst);
        QFETCH(bool, firstFadesOut);
        const std::vector<qint16> rec = recording(4000);
        const qint64 secondBegin = 3000, secondEnd = 3500;
        const std::vector<qint16> out = play(rec, {{1000, firstEnd, 0}, {secondBegin, secondEnd, secondAt}}, 5000);

        const auto check = [&](qint64 at, qint64 begin, qint64 length, bool fadeIn, bool fadeOut) {
            for (qint64 i = 0; i < length; ++i) {
                const int heard = out[size_t(at + i)], said = rec[size_t(begin + i)];
                const bool inRamp = (fadeIn && i < Ramp) || (fadeOut && i >= length - Ramp);
                if (!inRamp) {
                    QCOMPARE(heard, said);
                } else {
                    QVERIFY2(heard >= 0 && heard < said, qPrintable(QString::number(i)));
                }
            }
            if (fadeIn)
                QVERIFY(out[size_t(at)] <= rec[size_t(begin)] / Ramp);
            if (fadeOut)
                QVERIFY(out[size_t(at + length - 1)] <= rec[size_t(begin + length - 1)] / Ramp);
        };
        check(0, 1000, heardOfFirst, true, firstFadesOut);
        for (qint64 f = heardOfFirst; f < secondAt; ++f)
            QCOMPARE(out[size_t(f)], qint16(0));
        check(secondAt, secondBegin, secondEnd - secondBegin, true, true);
        for (qint64 f = secondAt + (secondEnd - secondBegin); f < 5000; ++f)
            QCOMPARE(out[size_t(f)], qint16(0));
    }

    // A whole speech queued at once: each slice starts at its frame and cuts off the one before;
    // of two due at the same frame the later is heard (a piece whose wait is nothing); a speech
    // queued later drops what is left of the first, and stop() drops what waits.
    void wholeSpeechInTurn()
    {
        const std::vector<qint16> rec = recording(4000);
        SliceSequence sequence(Rate);
        sequence.queue({{1000, 1300, 10}, {3000, 3300, 400}, {2000, 2300, 800}, {2500, 2800, 800}, {100, 400, 1200}});
        std::vector<qint16> out;
        const auto run = [&](qint64 until) {
            for (qint64 f = qint64(out.size()); f < until; ++f)
                out.push_back(sequence.next(rec, f));
        };
        // Away from the ramps every frame is the recording's: which slice sounds where.
        const auto from = [&](qint64 frame) { return out[size_t(frame)] == 0 ? -1 : out[size_t(frame)] - 10000; };
        run(1150);
        QCOMPARE(from(5), -1);
        QCOMPARE(from(150), 1140);
        QCOMPARE(from(550), 3150);
        QCOMPARE(from(950), 2650);
        QCOMPARE(from(1120), -1);
        QVERIFY(!sequence.idle()); // the last slice still waits
        sequence.queue({{3500, 3800, 1250}});
        run(1700);
        QCOMPARE(from(1230), -1); // the first speech's last slice was dropped
        QCOMPARE(from(1400), 3650);
        QCOMPARE(from(1600), -1);
        QVERIFY(sequence.idle());
        sequence.queue({{0, 100, 1800}});
        sequence.stop();
        QVERIFY(sequence.idle());
    }

    // The output thread lets the stream go only once it has been silent a while.
    void idleAndSilence()
    {
        const std::vector<qint16> rec = recording(100);
        SliceSequence sequence(Rate);
        QVERIFY(sequence.idle());
        sequence.queue(10, 20, 5);
        QVERIFY(!sequence.idle());
        for (qint64 f = 0; f < 15; ++f)
            sequence.next(rec, f);
        QCOMPARE(sequence.silentFrames(), qint64(0)); // silent before it, none since it ended
        QVERIFY(sequence.idle());
        for (qint64 f = 15; f < 40; ++f)
            sequence.next(rec, f);
        QCOMPARE(sequence.silentFrames(), qint64(25));
        // a slice whose stream is gone is not taken up again
        sequence.queue(0, 100, 40);
        sequence.next(rec, 40);
        sequence.stop();
        QVERIFY(sequence.idle());
        QCOMPARE(sequence.next(rec, 41), qint16(0));
    }
};

QTEST_GUILESS_MAIN(TestSliceSequence)
#include "tst_slicesequence.moc"
