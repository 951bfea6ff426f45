// parec on a sink's monitor, read by a thread of its own.
#include "SinkRecorder.h"

#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// Connects parec's output to a pipe, starts the reading thread and returns once sound data flows.
// On failure the process, thread and descriptors are cleaned up.
bool SinkRecorder::start(QString *error)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        *error = QStringLiteral("pipe: %1").arg(strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string rate = "--rate=" + std::to_string(m_rate);
    const std::string latency =
        "--latency-msec=" + qEnvironmentVariable("TIKTAK_RECORD_LATENCY_MS", QStringLiteral("5")).toStdString();
    const char *argv[] = {"parec", "-d", m_source.c_str(), "--raw", "--format=s16le", rate.c_str(),
                          "--channels=1", latency.c_str(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "parec", &actions, nullptr, const_cast<char **>(argv), environ);
    // This process's write end is closed next: while it stayed open, readLoop() would never see
    // the end of the pipe after parec exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // posix_spawnp returns the error code itself, so the message uses rc and not errno.
    if (rc != 0) {
        ::close(pipeFds[0]);
        *error = QStringLiteral("cannot start parec: %1").arg(strerror(rc));
        return false;
    }
    m_pid = pid;
    m_fd = pipeFds[0];
    m_thread = std::thread([this] { readLoop(); });
    for (int i = 0; i < 300; ++i) {
        {
            std::lock_guard lock(m_mutex);
            // More than a twentieth of a second has to be in: at 22050 Hz, 22050 / 20 = 1102, so
            // at least 1103 samples.
            if (m_samples.size() > size_t(m_rate / 20))
                return true;
        }
        QThread::msleep(10);
    }
    *error = QStringLiteral("parec recorded nothing in 3 s");
    stop();
    return false;
}

void SinkRecorder::readLoop()
{
    char buffer[4096];
    int odd = -1; // a byte left over from a read that split a sample
    for (;;) {
        // Blocks without holding the mutex, so heardSince() can look at the samples meanwhile.
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // Stamped before locking, so that waiting for the mutex does not make the samples look
        // late.
        const auto at = Clock::now();
        std::lock_guard lock(m_mutex);
        ssize_t i = 0;
        if (odd >= 0) {
            // Low byte first, as s16le has it: 0x34 kept from the last read and 0x12 now give
            // 0x1234.
            m_samples.push_back(qint16(quint16(odd) | quint16(quint8(buffer[0])) << 8));
            odd = -1;
            i = 1;
        }
        for (; i + 1 < n; i += 2)
            m_samples.push_back(qint16(quint16(quint8(buffer[i])) | quint16(quint8(buffer[i + 1])) << 8));
        if (i < n)
            odd = quint8(buffer[i]);
        // Neither totals nor times decrease along the list, which the binary searches below depend
        // on.
        m_reads.push_back({qint64(m_samples.size()), at});
    }
}

// The order matters: parec's end closes the pipe, that lets readLoop() return, and only after the
// join may the descriptor be closed. A repeated call finds nothing left to do.
void SinkRecorder::stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// Takes no lock, nor does sampleAt(): heardSince() calls both with the non-recursive mutex held.
SinkRecorder::Clock::time_point SinkRecorder::arrival(qint64 i) const
{
    const auto it = std::upper_bound(m_reads.begin(), m_reads.end(), i,
                                     [](qint64 v, const Read &r) { return v < r.total; });
    if (it == m_reads.end())
        return m_reads.empty() ? Clock::time_point{} : m_reads.back().at;
    // With reads ending at totals 100 and 300, sample 100 belongs to the second and has 199 after
    // it, so at 22050 Hz it is dated about 9 ms before that read.
    const qint64 later = it->total - 1 - i; // samples of the same read that came after i
    return it->at - std::chrono::nanoseconds(later * 1'000'000'000 / m_rate);
}

qint64 SinkRecorder::sampleAt(Clock::time_point t) const
{
    const auto it = std::lower_bound(m_reads.begin(), m_reads.end(), t,
                                     [](const Read &r, Clock::time_point v) { return r.at < v; });
    // No read came at or after t: the result is one past the last sample.
    if (it == m_reads.end())
        return qint64(m_samples.size());
    const qint64 before = std::chrono::duration_cast<std::chrono::nanoseconds>(it->at - t).count() * m_rate
        / 1'000'000'000;
    const qint64 first = it == m_reads.begin() ? 0 : std::prev(it)->total;
    // With the same totals and t 10 ms before the second read, 300 - 1 - 220 gives 79. That is
    // raised to 100, since earlier samples came with a read that returned before t.
    return std::max(first, it->total - 1 - before);
}

SinkRecorder::Clock::time_point SinkRecorder::readAt(qint64 i) const
{
    // Unlike arrival(), gives the read's own time without counting back; past the last read, that
    // read's time stands in.
    const auto it = std::upper_bound(m_reads.begin(), m_reads.end(), i,
                                     [](qint64 v, const Read &r) { return v < r.total; });
    if (it == m_reads.end())
        return m_reads.empty() ? Clock::time_point{} : m_reads.back().at;
    return it->at;
}

std::optional<SinkRecorder::Clock::time_point> SinkRecorder::heardSince(Clock::time_point t, int level) const
{
    // Held for the whole scan, as readLoop() may otherwise move the samples while appending.
    std::lock_guard lock(m_mutex);
    for (qint64 i = sampleAt(t); i < qint64(m_samples.size()); ++i) {
        if (std::abs(m_samples[size_t(i)]) >= level)
            return arrival(i);
    }
    return std::nullopt;
}
