// The slices of a recording as the listener hears them, one after another: each fades in and out
// over a few milliseconds, so that a cut inside a sound does not click, and a slice that starts
// replaces the one still sounding. The output thread feeds the stream from it; the listening
// bench renders spoken times through it offline.
#pragma once

#include <QtGlobal>

#include <vector>

class SliceSequence
{
public:
    // Each slice fades in and out over this long.
    static constexpr int RampMs = 3;

    // The frames [begin, end) of the recording, to start at stream frame `at`.
    struct Slice
    {
        qint64 begin = 0, end = 0;
        qint64 at = 0;
    };

    explicit SliceSequence(int sampleRate)
        : m_rampFrames(qint64(sampleRate) * RampMs / 1000)
    {
        m_next.reserve(16); // a spoken time has at most 9: the output thread allocates nothing
    }

    // The slices, in the order of their frames `at`, are to start there; they replace the slices
    // still waiting to start. Of two due at the same frame the later one is heard.
    void queue(const std::vector<Slice> &slices);
    void queue(qint64 begin, qint64 end, qint64 at) { queue(std::vector<Slice>{{begin, end, at}}); }

    // The sample of stream frame `frame`; frames are asked for one after another.
    qint16 next(const std::vector<qint16> &recording, qint64 frame);

    // Ends the slice sounding now and drops those waiting to start: the stream that was to play
    // them is gone.
    void stop()
    {
        m_pos = m_end;
        m_next.clear();
        m_nextIndex = 0;
    }

    // No slice sounds and none waits to start.
    bool idle() const { return m_nextIndex >= m_next.size() && m_pos >= m_end; }
    // Silent frames given out since the last slice ended.
    qint64 silentFrames() const { return m_silentFrames; }

private:
    const qint64 m_rampFrames;
    std::vector<Slice> m_next; // waiting to start, from m_nextIndex on
    size_t m_nextIndex = 0;
    qint64 m_begin = 0, m_pos = 0, m_end = 0; // the slice sounding now
    qint64 m_silentFrames = 0;
};
