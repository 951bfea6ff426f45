// Records what a null sink of the test sound server ("out" unless told) plays, and when each
// sample arrived.
#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class SinkRecorder
{
public:
    using Clock = std::chrono::steady_clock;

    explicit SinkRecorder(int sampleRate = 22050, const char *sink = "out")
        : m_rate(sampleRate)
        , m_source(std::string(sink) + ".monitor")
    {
    }
    ~SinkRecorder() { stop(); }

    // Starts parec on the sink's monitor and waits until its first samples arrive. It asks for
    // 5 ms of latency, or TIKTAK_RECORD_LATENCY_MS.
    bool start(QString *error);
    // Stops recording; samples() then holds everything recorded.
    void stop();

    const std::vector<qint16> &samples() const { return m_samples; }
    // When sample i reached the recorder (from the arrival time of the read that brought it).
    Clock::time_point arrival(qint64 i) const;
    // The first sample that reached the recorder at or after t (the inverse of arrival): where to
    // look for a sound started at t, however many samples the capture lost before.
    qint64 sampleAt(Clock::time_point t) const;
    // When the read that brought sample i returned: the sink had played it by then.
    Clock::time_point readAt(qint64 i) const;

    // While recording, too: when the first sample at least `level` from zero arrived, of those
    // that arrived at or after t; none when none has yet.
    std::optional<Clock::time_point> heardSince(Clock::time_point t, int level) const;

private:
    void readLoop();

    struct Read
    {
        qint64 total; // samples recorded once this read was done
        Clock::time_point at;
    };

    const int m_rate;
    const std::string m_source;
    int m_fd = -1;
    int m_pid = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<qint16> m_samples;
    std::vector<Read> m_reads;
};
