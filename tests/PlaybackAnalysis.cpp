#include "PlaybackAnalysis.h"

#include "SinkRecorder.h"
#include "SliceMatcher.h"
#include "sound/WaveFile.h"

#include <algorithm>
#include <cstdlib>

namespace {

double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

std::vector<PieceOutcome> analysePlayback(const WaveFile &voice, const SinkRecorder &recorder,
                                          const std::vector<TimedRequest> &requests, SliceMatcher::Compare how)
{
    const int rate = voice.sampleRate;
    const auto frames = [rate](double msecs) { return qint64(msecs * rate / 1000); };
    const qint64 ramp = frames(5);
    const qint64 tolerance = frames(10);
    SliceMatcher matcher(voice.samples, recorder.samples(), ramp, how);

    std::vector<PieceOutcome> out(requests.size());
    // The last piece found, from which the next ones are expected at their request distance.
    qint64 refOnset = -1;
    std::chrono::steady_clock::time_point refAt;
    bool previousFound = false;
    for (size_t k = 0; k < requests.size(); ++k) {
        const TimedRequest &r = requests[k];
        PieceOutcome &o = out[k];
        const qint64 s = frames(r.start), e = frames(r.end);
        const bool followed = k + 1 < requests.size() && requests[k + 1].burst == r.burst;
        // A request that follows at once replaces what is left of this slice.
        const qint64 audible = followed ? std::min(e - s, frames(r.end - r.start + r.adjust)) : e - s;
        // Search only around where the piece is due: the same word sounds again in later times.
        // A piece that follows a found one is due at its request distance from it; any other is
        // looked for from its request on the recorder's own timeline, so that a capture that
        // drops samples (PipeWire's monitor drifts) cannot push later pieces out of the window.
        const bool chained = previousFound && requests[k - 1].burst == r.burst;
        const qint64 due = chained ? refOnset + frames(ms(r.at - refAt)) : recorder.sampleAt(r.at);
        // A stream that ran dry or a server that came back may start a piece well after its request.
        const qint64 onset = matcher.find(s, e, due - frames(50), due + frames(chained ? 50 : 2000));
        o.found = onset >= 0;
        if (!o.found) {
            previousFound = false;
            continue;
        }
        o.exact = matcher.intact(onset, s, audible - (followed ? tolerance : 0));
        const qint64 cut = s + audible + tolerance;
        if (followed && r.adjust < 0 && cut < e - ramp)
            o.tailPlayed = matcher.sounded(onset + (cut - s), cut, e - ramp);
        o.onset = onset;
        o.end = onset + audible;
        o.latencyMs = ms(recorder.arrival(onset) - r.at);
        // After a pause the stream may have gone idle and restarts on its own timeline: only
        // pieces that follow each other back to back must join to the millisecond.
        if (chained) {
            o.joined = true;
            o.joinMs = (onset - refOnset) * 1000.0 / rate - ms(r.at - refAt);
            const TimedRequest &before = requests[k - 1];
            o.afterWaitMs = (onset - refOnset) * 1000.0 / rate - std::max(0, before.end - before.start + before.adjust);
        }
        refOnset = onset;
        refAt = r.at;
        previousFound = true;
    }
    return out;
}

int loudestPlayed(const SinkRecorder &recorder, qint64 from, qint64 to)
{
    const std::vector<qint16> &s = recorder.samples();
    int peak = 0;
    for (qint64 i = std::max<qint64>(from, 0); i < std::min(to, qint64(s.size())); ++i)
        peak = std::max(peak, std::abs(int(s[size_t(i)])));
    return peak;
}
