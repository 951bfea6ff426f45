#include "sound/SliceSequence.h"

#include <algorithm>

qint16 SliceSequence::next(const std::vector<qint16> &recording, qint64 frame)
{
    if (m_next.pending && frame >= m_next.at) {
        m_begin = m_pos = m_next.begin;
        m_end = std::min<qint64>(m_next.end, qint64(recording.size()));
        m_next.pending = false;
    }
    if (m_pos >= m_end) {
        ++m_silentFrames;
        return 0;
    }
    m_silentFrames = 0;
    int v = recording[size_t(m_pos)];
    const qint64 edge = std::min(m_pos - m_begin, m_end - 1 - m_pos);
    if (edge < m_rampFrames)
        v = int(v * (edge + 1) / (m_rampFrames + 1));
    ++m_pos;
    return qint16(v);
}
