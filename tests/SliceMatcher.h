// Finds slices of the voice recording in what the sound server played: sample for sample where
// the server plays the voice at its own format, by correlation where it resamples it.
#pragma once

#include <QtGlobal>
#include <vector>

class SliceMatcher
{
public:
    enum class Compare {
        Exact,      // the sink runs at the voice's rate: every frame arrives unchanged
        Correlated, // the server resamples (PipeWire's 48 kHz graph): frames are only alike
    };
    // Exact against PulseAudio; Correlated when TIKTAK_SOUND_SERVER says the tests run against
    // PipeWire.
    static Compare forTestServer();

    // A stretch of played sound is taken for a stretch of the voice when their normalised
    // correlation reaches this. Through PipeWire's two resamplings (22050 to 48000 Hz and back
    // to the recorder) the weakest 10 ms window of intact speech, below 4 kHz, correlated to
    // 0.979 (six runs of tst_sound); a 5 ms dropout or a slice 1 ms off its place falls well
    // below (tst_slicematcher).
    static constexpr double MinCorrelation = 0.95;

    // ramp: frames at each slice edge that the player may fade, and that are not compared.
    SliceMatcher(const std::vector<qint16> &voice, const std::vector<qint16> &played, qint64 ramp,
                 Compare how = Compare::Exact);

    Compare comparison() const { return m_how; }

    // Where, from played frame `from` up to `to`, the voice frames [start, end) begin to
    // sound; -1 when they are nowhere there (or when the slice holds only silence). Compared
    // correlated, the first place whose correlation reaches MinCorrelation, moved to the best
    // correlation next to it.
    qint64 find(qint64 start, qint64 end, qint64 from, qint64 to) const;

    // Whether the slice's inside [start + ramp, start + length - ramp) was played whole from
    // `onset` on: exact, no frame differs; correlated, every 10 ms window of it that is audible
    // in the voice or in what was played correlates to MinCorrelation.
    bool intact(qint64 onset, qint64 start, qint64 length) const;

    // How many frames of the slice's inside [start + ramp, start + length - ramp) differ from
    // what was played from `onset` on.
    qint64 mismatches(qint64 onset, qint64 start, qint64 length) const;

    // Whether the audible part of voice frames [start, end) was played at onset + (frame - start):
    // exact, a tenth of its audible frames unchanged; correlated, a correlation of a half.
    bool sounded(qint64 onset, qint64 start, qint64 end) const;

    // Of the voice frames [start, end) that are not silent, how many were played unchanged
    // at onset + (frame - start).
    qint64 audibleMatches(qint64 onset, qint64 start, qint64 end) const;

    // The normalised correlation of `length` frames of a and b (0 when either is silent).
    static double correlation(const qint16 *a, const qint16 *b, qint64 length);

    // Where `pattern` first occurs in `in`: exact, sample for sample; correlated, where a
    // stretch correlates with it to MinCorrelation. -1 when nowhere.
    static qint64 search(const std::vector<qint16> &in, const qint16 *pattern, qint64 length, Compare how);

private:
    // The played frames [at, at + length), or false where they run past the recording.
    bool playedHas(qint64 at, qint64 length) const
    {
        return at >= 0 && at + length <= qint64(m_played.size());
    }

    const std::vector<qint16> &m_voice;
    const std::vector<qint16> &m_played;
    const qint64 m_ramp;
    const Compare m_how;
    // Compared correlated: both below 4 kHz. The resampler's phase wanders by a fraction of a
    // frame as PipeWire matches our stream's rate to its graph, which leaves the highest
    // sounds (the hiss of "ц", "с") only loosely alike (windows correlated down to 0.85 as
    // they were); below 4 kHz they stay alike, and a gap or a slice moved by a millisecond
    // still shows.
    std::vector<float> m_voiceLow, m_playedLow;
};
