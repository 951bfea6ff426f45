#include "SliceMatcher.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Frames of a window the correlated comparison looks at separately (10 ms at 22050 Hz), and
// the level (RMS) from which such a window counts as audible.
constexpr qint64 Window = 220;
constexpr double AudiblePeak = 1000;
// PipeWire resamples adaptively, to keep a client's stream in step with the graph, so a slice
// may stretch by a fraction of a frame: each window is compared at the best of these few
// frames' shifts (0.14 ms, far below any timing this looks at).
constexpr qint64 Drift = 3;
// Frames of the voice a correlated search compares at once (about 50 ms).
constexpr qint64 SearchWindow = 1100;
constexpr qint64 Neighbourhood = 441;


} // namespace

namespace {

// A low-pass filter at 4 kHz (31 taps, Hamming window) for the correlated comparison.
std::vector<float> lowPass(const std::vector<qint16> &in)
{
    constexpr int Taps = 31;
    constexpr double Cutoff = 4000.0 / 22050;
    double h[Taps];
    double sum = 0;
    for (int k = 0; k < Taps; ++k) {
        const double n = k - (Taps - 1) / 2.0;
        const double sinc = n == 0 ? 1 : std::sin(2 * M_PI * Cutoff * n) / (2 * M_PI * Cutoff * n);
        h[k] = sinc * (0.54 - 0.46 * std::cos(2 * M_PI * k / (Taps - 1)));
        sum += h[k];
    }
    std::vector<float> out(in.size());
    const qint64 size = qint64(in.size());
    for (qint64 i = 0; i < size; ++i) {
        double acc = 0;
        for (int k = 0; k < Taps; ++k) {
            const qint64 j = i + k - (Taps - 1) / 2;
            if (j >= 0 && j < size)
                acc += h[k] * in[size_t(j)];
        }
        out[size_t(i)] = float(acc / sum);
    }
    return out;
}

template<typename T>
double correlate(const T *a, const T *b, qint64 length)
{
    double ab = 0, aa = 0, bb = 0;
    for (qint64 i = 0; i < length; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

} // namespace

SliceMatcher::SliceMatcher(const std::vector<qint16> &voice, const std::vector<qint16> &played, qint64 ramp,
                           Compare how)
    : m_voice(voice)
    , m_played(played)
    , m_ramp(ramp)
    , m_how(how)
{
    if (how == Compare::Correlated) {
        m_voiceLow = lowPass(voice);
        m_playedLow = lowPass(played);
    }
}

SliceMatcher::Compare SliceMatcher::forTestServer()
{
    return qgetenv("TIKTAK_SOUND_SERVER") == "pipewire" ? Compare::Correlated : Compare::Exact;
}

double SliceMatcher::correlation(const qint16 *a, const qint16 *b, qint64 length)
{
    return correlate(a, b, length);
}

namespace {

// The first place where `pattern` correlates with a stretch of `in` to the bar, moved up the
// slope to the best correlation next to it; -1 when nowhere.
template<typename T>
qint64 correlatedSearch(const T *in, qint64 size, const T *pattern, qint64 length, double bar)
{
    double pe = 0;
    for (qint64 i = 0; i < length; ++i)
        pe += double(pattern[i]) * pattern[i];
    if (pe <= 0 || size < length)
        return -1;
    // The played energy of the window is kept up to date as it slides.
    double e = 0;
    for (qint64 i = 0; i < length; ++i)
        e += double(in[i]) * in[i];
    const qint64 last = size - length;
    for (qint64 at = 0; at <= last; ++at) {
        if (at > 0) {
            const double out = in[at - 1], inn = in[at + length - 1];
            e += inn * inn - out * out;
        }
        if (e <= pe / 16) // far quieter than the pattern is not it
            continue;
        double ab = 0;
        for (qint64 i = 0; i < length; ++i)
            ab += double(pattern[i]) * in[at + i];
        if (ab / std::sqrt(pe * e) < bar - 0.15)
            continue;
        // Voiced speech correlates again one pitch period off: the best place within the next
        // 20 ms is the one. The peak may lie between two frames: its value is read off the
        // parabola through the best frame and its neighbours.
        qint64 best = at;
        double bestC = -1;
        for (qint64 next = at; next <= std::min(last, at + Neighbourhood); ++next) {
            const double c = correlate(pattern, in + next, length);
            if (c > bestC) {
                best = next;
                bestC = c;
            }
        }
        const double before = best > 0 ? correlate(pattern, in + best - 1, length) : bestC;
        const double after = best < last ? correlate(pattern, in + best + 1, length) : bestC;
        const double curve = before - 2 * bestC + after;
        const double peak = curve < 0 ? bestC - (before - after) * (before - after) / (8 * curve) : bestC;
        if (peak >= bar)
            return best;
        at = std::max(at, best - Neighbourhood / 2);
    }
    return -1;
}

} // namespace

qint64 SliceMatcher::search(const std::vector<qint16> &in, const qint16 *pattern, qint64 length, Compare how)
{
    if (length <= 0 || qint64(in.size()) < length)
        return -1;
    if (how == Compare::Exact) {
        const auto it = std::search(in.begin(), in.end(), pattern, pattern + length);
        return it == in.end() ? -1 : qint64(it - in.begin());
    }
    return correlatedSearch(in.data(), qint64(in.size()), pattern, length, MinCorrelation);
}

qint64 SliceMatcher::find(qint64 start, qint64 end, qint64 from, qint64 to) const
{
    // Anchor on the first clearly audible frame inside the ramps: runs of silence match
    // anywhere.
    qint64 anchor = start + m_ramp;
    while (anchor < end - m_ramp && std::abs(int(m_voice[size_t(anchor)])) < 500)
        ++anchor;
    const qint64 window = std::min<qint64>(m_how == Compare::Exact ? 400 : SearchWindow, end - m_ramp - anchor);
    if (window < 32)
        return -1;
    const qint16 *pattern = m_voice.data() + anchor;
    const qint64 first = std::max<qint64>(from + (anchor - start), 0);
    const qint64 last = std::min(qint64(m_played.size()) - window, to + (anchor - start));
    if (last < first)
        return -1;
    if (m_how == Compare::Correlated) {
        // Over the stretch of the recording where the piece may start (and the window after
        // it, so that a peak at `last` is still found).
        const qint64 size = std::min<qint64>(last + 2 * window, qint64(m_played.size())) - first;
        const qint64 at = correlatedSearch(m_playedLow.data() + first, size, m_voiceLow.data() + anchor, window,
                                           MinCorrelation);
        return at < 0 || first + at > last ? -1 : first + at - (anchor - start);
    }
    for (qint64 at = first; at <= last; ++at) {
        if (m_played[size_t(at)] == pattern[0]
            && std::equal(pattern, pattern + window, m_played.begin() + at))
            return at - (anchor - start);
    }
    return -1;
}

bool SliceMatcher::intact(qint64 onset, qint64 start, qint64 length) const
{
    if (m_how == Compare::Exact)
        return mismatches(onset, start, length) == 0;
    if (!playedHas(onset + m_ramp - Drift - 1, length - 2 * m_ramp + 2 * Drift + 2))
        return false;
    double weakest = 1;
    for (qint64 i = m_ramp; i + Window / 2 <= length - m_ramp; i += Window) {
        const qint64 n = std::min(Window, length - m_ramp - i);
        const float *v = m_voiceLow.data() + start + i;
        const float *p = m_playedLow.data() + onset + i;
        double loud = 0;
        for (qint64 k = 0; k < n; ++k)
            loud = std::max({loud, double(v[k]) * v[k], double(p[k]) * p[k]});
        if (std::sqrt(loud) < AudiblePeak)
            continue;
        // The best shift, and the peak between it and its neighbours.
        double c[2 * Drift + 3];
        for (qint64 d = -Drift - 1; d <= Drift + 1; ++d)
            c[d + Drift + 1] = correlate(v, p + d, n);
        qint64 at = 1;
        for (qint64 k = 2; k <= 2 * Drift + 1; ++k)
            at = c[k] > c[at] ? k : at;
        const double a = c[at - 1], b = c[at], e = c[at + 1];
        const double curve = a - 2 * b + e;
        const double peak = curve < 0 ? b - (a - e) * (a - e) / (8 * curve) : b;
        weakest = std::min(weakest, std::min(peak, 1.0));
    }
    return weakest >= MinCorrelation;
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

bool SliceMatcher::sounded(qint64 onset, qint64 start, qint64 end) const
{
    if (m_how == Compare::Exact) {
        const qint64 audible = std::count_if(m_voice.begin() + start, m_voice.begin() + end,
                                             [](qint16 v) { return v != 0; });
        return audible > 0 && audibleMatches(onset, start, end) >= audible / 10;
    }
    if (!playedHas(onset, end - start))
        return false;
    return correlation(m_voice.data() + start, m_played.data() + onset, end - start) >= 0.5;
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
