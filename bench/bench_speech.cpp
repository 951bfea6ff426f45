// Measures the voice against the test sound server: onset latency (request to first sample at the
// sink), join deviation, exactness of every slice over many spoken times, and the player's CPU
// while idle compared with the same process without a player.
#include "PlaybackAnalysis.h"
#include "SinkRecorder.h"
#include "sound/WaveFile.h"
#include "speech/Composer.h"
#include "speech/VoicePlayer.h"
#include "TimedPlayer.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = SinkRecorder::Clock;

// CPU time of the process so far, in nanoseconds, threads that have ended included (the
// stream's thread ends when a silent stream is let go, in the middle of a measurement).
qint64 processCpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds are brought to one unit: 2 s and 500,000 µs give 2,500,000,000 ns.
    const auto ns = [](const timeval &t) { return qint64(t.tv_sec) * 1'000'000'000 + qint64(t.tv_usec) * 1000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// The calling thread sleeps throughout, so what is counted is nearly all the work of other
// threads. The divisor is the time that really passed, not the seconds asked for: 6 ms of CPU in
// 60 s gives 0.01.
double idleCpuPercent(int seconds)
{
    const qint64 cpu0 = processCpuNs();
    const auto t0 = Clock::now();
    QThread::sleep(seconds);
    return double(processCpuNs() - cpu0) / double(std::chrono::nanoseconds(Clock::now() - t0).count()) * 100;
}

// Takes its own copy, because sorting must not disturb the caller's order.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    // With 10 values, 0.5 picks index 5 and 0.9 index 9; 1 would give 10 and is held to 9, which
    // is how the callers get the maximum. An empty list gives 0.
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

// Takes the number of spoken times and the idle seconds as optional arguments.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int times = argc > 1 ? atoi(argv[1]) : 100;
    const int idleSeconds = argc > 2 ? atoi(argv[2]) : 60;
    const bool verbose = qEnvironmentVariableIsSet("TIKTAK_BENCH_VERBOSE"); // every piece's figures

    std::printf("idle CPU without a player (%d s): ", idleSeconds);
    // The text has no line end yet, so it is flushed to be seen during the long wait.
    std::fflush(stdout);
    // Must run before the VoicePlayer is made, as this is the figure the later idle measurement is
    // compared with.
    const double idleBefore = idleCpuPercent(idleSeconds);
    std::printf("%.4f %% of a core\n", idleBefore);

    WaveFile voice;
    // The same recording serves as the reference that analysePlayback compares the captured sound
    // with.
    if (!voice.read(QStringLiteral(":/voice.wav")))
        return 1;
    const int rate = voice.sampleRate;
    VoicePlayer player;
    QString error;
    if (!player.Prepare(&error)) {
        std::fprintf(stderr, "no sound: %s\n", qPrintable(error));
        return 1;
    }
    SinkRecorder recorder(rate);
    if (!recorder.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    TimedPlayer timed(player);
    for (int i = 0; i < times; ++i) {
        // Marks the pieces of one spoken time, so that joins are later judged within a time and
        // not across the pause between two.
        timed.burst = i;
        Composer::SayNumber(timed, quint16(i % 24), Composer::KindHour);
        // As 7 and 60 share no factor, 60 rounds in a row reach all the minutes: 3, 10, 17 and so
        // on. The default of 100 rounds also covers all 24 hours.
        Composer::SayNumber(timed, quint16((i * 7 + 3) % 60), Composer::KindMinute);
        // Mostly short pauses; every fifth one long enough for the stream to go idle.
        QThread::msleep(i % 5 == 4 ? 1500 : 300);
    }
    recorder.stop();

    const auto &req = timed.requests;
    const std::vector<PieceOutcome> outcome = analysePlayback(voice, recorder, req);
    std::vector<double> onsets, firstOnsets, joins, absJoins, afterWaits, absAfterWaits;
    int exact = 0, found = 0;
    for (size_t k = 0; k < req.size(); ++k) {
        const PieceOutcome &o = outcome[k];
        if (!o.found || !o.exact || o.tailPlayed)
            std::printf("piece %zu (%d-%d) of time %d: %s\n", k, req[k].start, req[k].end, req[k].burst,
                        !o.found ? "not found" : !o.exact ? "not exact" : "tail played");
        // A piece that was not found has no timings to add, yet still counts against the exit code
        // through the total.
        if (!o.found)
            continue;
        if (verbose)
            std::printf("piece %zu of time %d: onset %.1f ms%s\n", k, req[k].burst, o.latencyMs,
                        o.joined ? qPrintable(QStringLiteral(", join %1 ms").arg(o.joinMs, 0, 'f', 2)) : "");
        ++found;
        // A piece counts as exact only if its tail was not played either.
        exact += o.exact && !o.tailPlayed;
        onsets.push_back(o.latencyMs);
        // The first piece of a time has no neighbour to join. A later one that did not join the
        // piece before enters the overall onsets alone.
        if (k == 0 || req[k - 1].burst != req[k].burst)
            firstOnsets.push_back(o.latencyMs);
        else if (o.joined) {
            joins.push_back(o.joinMs);
            // Kept beside the signed values because +2 and -2 ms would cancel out in a median; the
            // signed ones supply the minimum and maximum.
            absJoins.push_back(std::abs(o.joinMs));
            afterWaits.push_back(o.afterWaitMs);
            absAfterWaits.push_back(std::abs(o.afterWaitMs));
        }
    }

    QThread::sleep(2); // let the stream go idle
    std::printf("idle CPU with the player open (%d s): ", idleSeconds);
    std::fflush(stdout);
    const double idleAfter = idleCpuPercent(idleSeconds);
    std::printf("%.4f %% of a core\n", idleAfter);

    std::printf("spoken times: %d, slices: %zu, found: %d, exact: %d (%.1f %%)\n", times, req.size(), found,
                exact, 100.0 * exact / double(req.size()));
    std::printf("onset latency ms: median %.1f, p90 %.1f, max %.1f; first slice of a time: median %.1f, max %.1f\n",
                percentile(onsets, 0.5), percentile(onsets, 0.9), percentile(onsets, 1),
                percentile(firstOnsets, 0.5), percentile(firstOnsets, 1));
    // The extremes of an empty list cannot be dereferenced, so 0 is printed when no pieces joined.
    std::printf("join deviation within a time, ms: median |d| %.2f, max |d| %.2f (min %.2f, max %.2f)\n",
                percentile(absJoins, 0.5), percentile(absJoins, 1),
                joins.empty() ? 0 : *std::min_element(joins.begin(), joins.end()),
                joins.empty() ? 0 : *std::max_element(joins.begin(), joins.end()));
    std::printf("against the wait of the piece before, ms: median |d| %.2f, max |d| %.2f (min %.2f, max %.2f)\n",
                percentile(absAfterWaits, 0.5), percentile(absAfterWaits, 1),
                afterWaits.empty() ? 0 : *std::min_element(afterWaits.begin(), afterWaits.end()),
                afterWaits.empty() ? 0 : *std::max_element(afterWaits.begin(), afterWaits.end()));
    // Succeeds only when all requested pieces were found, exact and without a played tail; the
    // timings and CPU figures do not affect the result.
    return exact == int(req.size()) ? 0 : 1;
}
