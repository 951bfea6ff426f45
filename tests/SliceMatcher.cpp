#include "SliceMatcher.h"

#include <algorithm>
#include <cstdlib>

qint64 SliceMatcher::find(qint64 start, qint64 end, qint64 from, qint64 to) const
{
    // Anchor on the first clearly audible frame inside the ramps: runs of silence match
    // anywhere.
    qint64 anchor = start + m_ramp;
    while (anchor < end - m_ramp && std::abs(int(m_voice[size_t(anchor)])) < 500)
        ++anchor;
    const qint64 window = std::min<qint64>(400, end - m_ramp - anchor);
    if (window < 32)
        return -1;
    const qint16 *pattern = m_voice.data() + anchor;
    const qint64 last = std::min(qint64(m_played.size()) - window, to + (anchor - start));
    for (qint64 at = std::max<qint64>(from + (anchor - start), 0); at <= last; ++at) {
        if (m_played[size_t(at)] == pattern[0]
            && std::equal(pattern, pattern + window, m_played.begin() + at))
            return at - (anchor - start);
    }
    return -1;
}

qint64 SliceMatcher::mismatches(qint64 onset, qint64 start, qint64 length) const
{
    qint64 differ = 0;
    for (qint64 i = m_ramp; i < length - m_ramp; ++i) {
        const qint64 p = onset + i;
        if (p < 0 || p >= qint64(m_played.size()) || m_played[size_t(p)] != m_voice[size_t(start + i)])
            ++differ;
    }
    return differ;
}

qint64 SliceMatcher::audibleMatches(qint64 onset, qint64 start, qint64 end) const
{
    qint64 same = 0;
    for (qint64 f = start; f < end; ++f) {
        const qint64 p = onset + (f - start);
        if (m_voice[size_t(f)] != 0 && p >= 0 && p < qint64(m_played.size())
            && m_played[size_t(p)] == m_voice[size_t(f)])
            ++same;
    }
    return same;
}
