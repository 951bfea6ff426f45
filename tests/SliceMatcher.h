// Finds slices of the voice recording in what the sound server played, sample for sample.
#pragma once

#include <QtGlobal>
#include <vector>

class SliceMatcher
{
public:
    // ramp: frames at each slice edge that the player may fade, and that are not compared.
    SliceMatcher(const std::vector<qint16> &voice, const std::vector<qint16> &played, qint64 ramp)
        : m_voice(voice)
        , m_played(played)
        , m_ramp(ramp)
    {
    }

    // Where, from played frame `from` up to `to`, the voice frames [start, end) begin to
    // sound; -1 when they are nowhere there (or when the slice holds only silence).
    qint64 find(qint64 start, qint64 end, qint64 from, qint64 to) const;

    // How many frames of the slice's inside [start + ramp, start + length - ramp) differ from
    // what was played from `onset` on.
    qint64 mismatches(qint64 onset, qint64 start, qint64 length) const;

    // Of the voice frames [start, end) that are not silent, how many were played unchanged
    // at onset + (frame - start).
    qint64 audibleMatches(qint64 onset, qint64 start, qint64 end) const;

private:
    const std::vector<qint16> &m_voice;
    const std::vector<qint16> &m_played;
    const qint64 m_ramp;
};
