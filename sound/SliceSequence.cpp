/*
 * Mixes nothing: each stream frame yields one sample, from the sounding slice or silence.
 */
#include "sound/SliceSequence.h"

#include <algorithm>

void SliceSequence::queue(const std::vector<Slice> &slices)
{
    // The slice already sounding plays on until a new one is due.
    m_next.assign(slices.begin(), slices.end());
    m_nextIndex = 0;
}

qint16 SliceSequence::next(const std::vector<qint16> &recording, qint64 frame)
{
    // Of several overdue slices, only the last is heard, from its beginning.
    while (m_nextIndex < m_next.size() && frame >= m_next[m_nextIndex].at) {
        const Slice &s = m_next[m_nextIndex++];
        m_begin = m_pos = s.begin;
        m_end = std::min<qint64>(s.end, qint64(recording.size()));
    }
    if (m_pos >= m_end) {
        ++m_silentFrames;
        return 0;
    }
    m_silentFrames = 0;
    int v = recording[size_t(m_pos)];
    const qint64 edge = std::min(m_pos - m_begin, m_end - 1 - m_pos);
    // With 66 ramp frames, the first and last samples are scaled by 1/67.
    if (edge < m_rampFrames)
        v = int(v * (edge + 1) / (m_rampFrames + 1));
    ++m_pos;
    return qint16(v);
}
