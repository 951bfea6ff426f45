// Measures the voice against the test sound server: onset latency (request to first sample at the
// sink), join deviation, exactness of every slice over many spoken times, and the player's CPU
// while idle compared with the same process without a player.
#include "SinkRecorder.h"
#include "TimedPlayer.h"
#include "PlaybackAnalysis.h"
#include "platform/WaveFile.h"
#include "speech/Composer.h"
#include "speech/VoicePlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

using Clock = SinkRecorder::Clock;

// CPU time of every thread of this process so far, in nanoseconds (scheduler run time: much
// finer than the tick counts of /proc/PID/stat).
qint64 processCpuNs()
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

double idleCpuPercent(int seconds)
{
    const qint64 cpu0 = processCpuNs();
    const auto t0 = Clock::now();
    QThread::sleep(seconds);
    return double(processCpuNs() - cpu0) / double(std::chrono::nanoseconds(Clock::now() - t0).count()) * 100;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int times = argc > 1 ? atoi(argv[1]) : 100;
    const int idleSeconds = argc > 2 ? atoi(argv[2]) : 60;

    std::printf("idle CPU without a player (%d s): ", idleSeconds);
    std::fflush(stdout);
    const double idleBefore = idleCpuPercent(idleSeconds);
    std::printf("%.4f %% of a core\n", idleBefore);

    WaveFile voice;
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
        timed.burst = i;
        Composer::SayNumber(timed, quint16(i % 24), Composer::KindHour);
        Composer::SayNumber(timed, quint16((i * 7 + 3) % 60), Composer::KindMinute);
        // Mostly short pauses; every fifth one long enough for the stream to go idle.
        QThread::msleep(i % 5 == 4 ? 1500 : 300);
    }
    recorder.stop();

    const auto &req = timed.requests;
    const std::vector<PieceOutcome> outcome = analysePlayback(voice, recorder, req);
    std::vector<double> onsets, firstOnsets, joins, absJoins;
    int exact = 0, found = 0;
    for (size_t k = 0; k < req.size(); ++k) {
        const PieceOutcome &o = outcome[k];
        if (!o.found || !o.exact || o.tailPlayed)
            std::printf("piece %zu (%d-%d) of time %d: %s\n", k, req[k].start, req[k].end, req[k].burst,
                        !o.found ? "not found" : !o.exact ? "not exact" : "tail played");
        if (!o.found)
            continue;
        ++found;
        exact += o.exact && !o.tailPlayed;
        onsets.push_back(o.latencyMs);
        if (k == 0 || req[k - 1].burst != req[k].burst)
            firstOnsets.push_back(o.latencyMs);
        else if (o.joined) {
            joins.push_back(o.joinMs);
            absJoins.push_back(std::abs(o.joinMs));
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
    std::printf("join deviation within a time, ms: median |d| %.2f, max |d| %.2f (min %.2f, max %.2f)\n",
                percentile(absJoins, 0.5), percentile(absJoins, 1),
                joins.empty() ? 0 : *std::min_element(joins.begin(), joins.end()),
                joins.empty() ? 0 : *std::max_element(joins.begin(), joins.end()));
    return exact == int(req.size()) ? 0 : 1;
}
