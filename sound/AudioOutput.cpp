// The output thread that feeds one stream to the sound server from the recording, each slice at
// the moment it is asked for.
#include "sound/AudioOutput.h"

#include "sound/PulseStream.h"
#include "sound/SliceSequence.h"
#include "sound/WaveFile.h"

#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How the stream is fed. While there is sound to play, a worker thread wakes every few
// milliseconds and writes exactly the frames that are due by then, keeping a fixed stretch of
// sound queued ahead of the speaker. A request made at time t starts at the stream position
// due at t, so every slice reaches the speaker the same delay after its request, and slices
// requested back to back join without a gap or an overlap, however the server grants buffer
// space.
constexpr int TickMs = 5;
// The stream's buffer we ask the server for.
constexpr int BufferMs = 80;
// The stretch queued ahead of the speaker, which is also the stream's restart threshold, so
// that a stream waking from idle starts playing as soon as it is written. A tick may come late:
// on a busy two-core machine the thread was seen waking up to 31 ms late, and with 30 ms queued
// some slices broke.
constexpr int QueueMs = 40;
// After the last slice the stream is fed silence this long; then it is left to run dry (the
// server plays silence, the stream stays connected so the device does not go to sleep) and the
// worker thread sleeps until the next request.
constexpr int IdleAfterMs = 1000;
// A connected stream costs wake-ups even when silent (the client library refreshes its timing
// every 1.5 s), so a stream silent this long is disconnected; the next request connects it
// again, and so does a warm-up when sound is likely to be asked for soon.
std::atomic<int> closeAfterMs{10000};
// How long to wait for the sound server to accept the stream; the caller of open() waits a
// little longer for the output thread's answer.
constexpr int ConnectTimeoutMs = 2500;
constexpr int OpenTimeoutMs = 3000;
// How long close() waits for the output thread to end. Told to finish, it stops waiting for the
// server within a millisecond; this is only the limit should anything else hold it.
constexpr int CloseTimeoutMs = 500;

// An output thread told to finish that the caller will not wait for: deleted once it has ended,
// by a thread of its own, since the program may have no event loop left by then (at exit).
void leaveBehind(QThread *thread)
{
    std::thread([thread] {
        thread->wait();
        delete thread;
    }).detach();
}

} // namespace

// Owns everything that talks to the sound server and runs in the output thread, so that the
// caller's thread never waits on the server.
class AudioOutput::Worker
{
public:
    // With a path, the recording is kept in memory only while the stream is in use, and read
    // from that file again when it is next needed.
    Worker(WaveFile recording, QString path, QString mediaName)
        : m_recording(std::move(recording))
        , m_path(std::move(path))
        , m_mediaName(std::move(mediaName))
        , m_rate(m_recording.sampleRate)
        , m_queueFrames(qint64(m_rate) * QueueMs / 1000)
        , m_idleAfterFrames(qint64(m_rate) * IdleAfterMs / 1000)
        , m_chunk(size_t(m_rate * TickMs / 1000))
        , m_closeAfterMs(closeAfterMs)
        , m_slices(m_rate)
    {
        m_queued.reserve(16);
        m_stream.cancelWith(&m_cancelled);
    }

    // One slice as the caller hands it over: its frames in the recording and its moment after
    // the request.
    struct Piece
    {
        qint64 begin, end;
        std::chrono::nanoseconds after;
    };

    // Hands a speech over from the caller's thread.
    void request(std::vector<Piece> pieces, Clock::time_point at)
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_request.generation;
            m_request.pieces.swap(pieces);
            m_request.at = std::min(at, Clock::now());
        }
        m_wake.notify_one();
    }

    // Only connects the stream and keeps it connected a while; a speech handed over just before
    // is not disturbed.
    void warmUp()
    {
        {
            std::lock_guard lock(m_mutex);
            m_warmUp = true;
        }
        m_wake.notify_one();
    }

    // Asks the thread to disconnect and end; a connection being set up is given up at once.
    void finish()
    {
        cancel();
        {
            std::lock_guard lock(m_mutex);
            m_finishing = true;
        }
        m_wake.notify_one();
    }

    // Makes a connection being set up, and every later one, fail at once. Any thread.
    void cancel() { m_cancelled = true; }

    // The thread's body: connects the stream, reports the outcome through `opened`, then plays
    // requests until asked to finish.
    void run(const std::function<void(const QString &error)> &opened)
    {
        // A late tick breaks a word. Where the system allows it (root, or a real-time limit
        // granted to the user), this thread takes a modest real-time priority, as sound
        // threads do; elsewhere it stays an ordinary thread.
        sched_param param{};
        param.sched_priority = 10;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

        const QString error = connectStream();
        // The recording was read to know it can be played; it is read again for the first slice.
        dropRecording();
        opened(error);
        if (error.isEmpty())
            serve();
        disconnectStream();
    }

private:
    struct Request
    {
        quint64 generation = 0;
        std::vector<Piece> pieces;
        Clock::time_point at;
    };

    QString connectStream()
    {
        m_written = 0;
        m_quietSince = Clock::now();
        return m_stream.open(m_rate, qint64(m_rate) * 2 * BufferMs / 1000, m_queueFrames * 2, ConnectTimeoutMs,
                             m_mediaName);
    }

    void disconnectStream()
    {
        m_stream.close();
        m_slices.stop(); // a slice cut off here is not taken up again by a later stream
        dropRecording();
    }

    void dropRecording()
    {
        if (!m_path.isEmpty())
            std::vector<qint16>().swap(m_recording.samples);
    }

    void loadRecording()
    {
        if (m_path.isEmpty() || !m_recording.samples.empty())
            return;
        // Should the file be gone or changed, what cannot be read plays as silence.
        WaveFile again;
        if (again.read(m_path) && again.sampleRate == m_rate)
            m_recording.samples = std::move(again.samples);
    }

    // A stream the server dropped (it was stopped or restarted) is of no use: the next request
    // connects anew, to whatever server answers on the desktop's socket then.
    bool connected() const { return m_stream.isReady(); }

    void serve()
    {
        std::unique_lock lock(m_mutex);
        auto nextTick = Clock::now();
        Request r;
        r.pieces.reserve(16);
        for (;;) {
            const auto woken = [this] { return m_finishing || m_warmUp || m_request.generation != m_generation; };
            if (m_playing)
                m_wake.wait_until(lock, nextTick, woken);
            else if (m_stream.isOpen())
                m_wake.wait_until(lock, m_quietSince + std::chrono::milliseconds(m_closeAfterMs), woken);
            else
                m_wake.wait(lock, woken);
            if (m_finishing)
                return;
            // Taken over by swapping, so that this thread does not allocate.
            const bool fresh = m_request.generation != m_generation;
            if (fresh) {
                r.generation = m_request.generation;
                r.at = m_request.at;
                r.pieces.swap(m_request.pieces);
            }
            const bool warmUp = std::exchange(m_warmUp, false);
            lock.unlock();
            if (fresh)
                takeUp(r, false);
            if (warmUp)
                takeUp(r, true);
            if (m_playing)
                render();
            else if (m_stream.isOpen() && Clock::now() >= m_quietSince + std::chrono::milliseconds(m_closeAfterMs))
                disconnectStream();
            nextTick = Clock::now() + std::chrono::milliseconds(TickMs);
            lock.lock();
        }
    }

    // Takes up a speech handed over, or a warm-up.
    void takeUp(const Request &r, bool warmUp)
    {
        if (!warmUp)
            m_generation = r.generation;
        const Clock::time_point at = r.at;
        // A new speech goes to the output that is the default now; one in progress ends where
        // it began. The stream is let go only once what was queued of the last slice has been
        // heard: the stream has been fed silence for twice the queue.
        const bool quiet = !m_playing || (m_slices.idle() && m_slices.silentFrames() >= 2 * m_queueFrames);
        if (quiet && m_stream.isOpen() && !m_stream.isOnDefaultOutput())
            disconnectStream();
        if (!connected()) {
            m_playing = false;
            disconnectStream();
            if (!connectStream().isEmpty()) {
                disconnectStream(); // no sound now; the next request tries again
                return;
            }
            // Connecting took a while (20 ms and more to a new connection). The stream is still
            // timed from the request: what came due meanwhile is written at once, so this slice
            // starts that much later, but every slice after it, requested when this one ends,
            // joins it exactly instead of cutting its last part off.
        }
        loadRecording();
        if (warmUp) {
            if (!m_playing)
                m_quietSince = Clock::now();
            return;
        }
        if (!m_playing) {
            // Waking from idle: everything written so far has been played. Queue a stretch of
            // silence ahead of the new slice and count stream time from the request on.
            m_playing = true;
            m_anchorAt = at;
            m_anchorPosition = m_written + m_queueFrames;
        }
        m_queued.clear();
        for (const Piece &p : r.pieces)
            m_queued.push_back({p.begin, p.end, std::max(positionAt(at + p.after), m_written)});
        m_slices.queue(m_queued);
    }

    // Writes the frames due by now.
    void render()
    {
        if (!connected()) {
            // The server went away in the middle: what is left of the slice is lost, and the
            // next request tries a new connection.
            m_playing = false;
            disconnectStream();
            return;
        }
        qint64 due = std::min(positionAt(Clock::now()) - m_written, m_stream.writableBytes() / 2);
        while (due > 0) {
            const qint64 n = std::min<qint64>(due, qint64(m_chunk.size()));
            for (qint64 i = 0; i < n; ++i)
                m_chunk[size_t(i)] = nextSample();
            if (!m_stream.write(m_chunk.data(), n * 2))
                break;
            due -= n;
        }
        if (m_slices.idle() && m_slices.silentFrames() >= m_idleAfterFrames) {
            m_playing = false;
            m_quietSince = Clock::now();
        }
    }

    // The stream position that is due at time t.
    qint64 positionAt(Clock::time_point t) const
    {
        const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - m_anchorAt).count();
        return m_anchorPosition + ns * m_rate / 1'000'000'000;
    }

    qint16 nextSample() { return m_slices.next(m_recording.samples, m_written++); }

    WaveFile m_recording;
    const QString m_path;
    const QString m_mediaName;
    const int m_rate;
    const qint64 m_queueFrames;
    const qint64 m_idleAfterFrames;
    std::vector<qint16> m_chunk;
    const int m_closeAfterMs;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    Request m_request;       // guarded by m_mutex
    bool m_warmUp = false;    // guarded by m_mutex
    bool m_finishing = false; // guarded by m_mutex
    std::atomic<bool> m_cancelled{false};

    PulseStream m_stream;
    bool m_playing = false;
    Clock::time_point m_quietSince; // when the stream last fell silent or was warmed up
    quint64 m_generation = 0;
    qint64 m_written = 0; // frames written to the stream since it opened
    Clock::time_point m_anchorAt;
    qint64 m_anchorPosition = 0;
    SliceSequence m_slices;
    std::vector<SliceSequence::Slice> m_queued; // the speech taken up, placed in the stream
};

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput()
{
    close();
}

bool AudioOutput::open(const QString &wavPath, QString *error)
{
    close();
    WaveFile recording;
    if (!recording.read(wavPath, error))
        return false;
    return open(std::move(recording), wavPath, error);
}

bool AudioOutput::open(WaveFile recording, QString *error)
{
    return open(std::move(recording), QString(), error);
}

bool AudioOutput::open(WaveFile recording, const QString &path, QString *error)
{
    QString reason;
    if (!error)
        error = &reason;
    close();
    m_rate = recording.sampleRate;
    m_frames = qint64(recording.samples.size());

    struct Answer
    {
        QSemaphore done;
        QString error;
    };
    auto answer = std::make_shared<Answer>();
    auto worker = std::make_shared<Worker>(std::move(recording), path, m_mediaName);
    QThread *thread = QThread::create([worker, answer] {
        worker->run([&answer](const QString &e) {
            answer->error = e;
            answer->done.release();
        });
    });
    thread->setObjectName(QStringLiteral("tiktak-audio"));
    {
        std::lock_guard lock(m_openMutex);
        if (m_openCancelled) {
            delete thread;
            *error = QStringLiteral("The sound output was released");
            return false;
        }
        m_opening = worker;
    }
    thread->start();

    const bool answered = answer->done.tryAcquire(1, OpenTimeoutMs);
    {
        std::lock_guard lock(m_openMutex);
        m_opening.reset();
    }
    if (!answered) {
        // The server does not answer. Waiting for the thread would freeze the caller: it is
        // told to end as soon as the call that blocks it returns, and left to itself.
        *error = QStringLiteral("The sound server does not answer");
        worker->finish();
        leaveBehind(thread);
        return false;
    }
    m_thread = thread;
    m_worker = std::move(worker);
    if (!answer->error.isEmpty()) {
        *error = answer->error;
        close();
        return false;
    }
    return true;
}

qint64 AudioOutput::frameAt(qint32 ms) const
{
    return std::clamp<qint64>(qint64(ms) * m_rate / 1000, 0, m_frames);
}

void AudioOutput::play(qint32 startMs, qint32 endMs, Clock::time_point at)
{
    play(std::vector<Slice>{{startMs, endMs, 0}}, at);
}

void AudioOutput::play(const std::vector<Slice> &slices, Clock::time_point at)
{
    if (!m_worker)
        return;
    std::vector<Worker::Piece> pieces;
    pieces.reserve(slices.size());
    for (const Slice &s : slices)
        pieces.push_back({frameAt(s.startMs), frameAt(s.endMs), std::chrono::milliseconds(s.atMs)});
    m_worker->request(std::move(pieces), at);
}

void AudioOutput::setCloseAfter(int ms)
{
    closeAfterMs = ms;
}

void AudioOutput::warmUp()
{
    if (m_worker)
        m_worker->warmUp();
}

void AudioOutput::setOpenCancelled(bool cancelled)
{
    std::lock_guard lock(m_openMutex);
    m_openCancelled = cancelled;
    if (cancelled && m_opening)
        m_opening->cancel();
}

void AudioOutput::close()
{
    if (!m_thread)
        return;
    m_worker->finish();
    // Looked at rather than waited for with a deadline: a timed wait can be cut short (libfaketime,
    // which the tests preload, makes it return at once).
    const auto deadline = Clock::now() + std::chrono::milliseconds(CloseTimeoutMs);
    while (!m_thread->isFinished() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_thread->isFinished()) {
        m_thread->wait();
        delete m_thread;
    } else {
        leaveBehind(m_thread); // held by something that does not end; it keeps the worker
    }
    m_thread = nullptr;
    m_worker.reset();
}
