// The program's sound output: a PCM recording loaded once, and one long-lived stream to the
// desktop's sound server, fed from its own thread, that plays any slice of the recording at once.
#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

class QThread;
class WaveFile;

class AudioOutput
{
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    // Loads a PCM WAV file (8- or 16-bit) and connects a stream to the default sound output.
    // Waits for the sound server's answer; returns false, with the reason, when there is no sound.
    // The recording is kept in memory only while the stream is connected, and read from the file
    // again when sound is next asked for.
    bool open(const QString &wavPath, QString *error = nullptr);
    // The same for a recording already in memory (a sound the program makes itself).
    bool open(WaveFile recording, QString *error = nullptr);
    bool isOpen() const { return bool(m_worker); }

    // Starts playing the recording from startMs to endMs and returns at once; a slice still
    // sounding is replaced. Does nothing when not open. A slice meant to start at `at`, a moment
    // ago, is placed in the stream where a request made then would have been, as far as the
    // stream has not been written past it.
    void play(qint32 startMs, qint32 endMs,
              std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now());

    // One slice of a speech: the recording from startMs to endMs, to start atMs after the speech.
    struct Slice
    {
        qint32 startMs, endMs;
        qint64 atMs;
    };
    // Plays a whole speech and returns at once: each slice, in the order of their atMs, is placed
    // in the stream exactly where a request made at `at` + atMs would have been. The slices of a
    // speech still to start are replaced, and the slice sounding is cut off when the first new
    // one starts. Does nothing when not open.
    void play(const std::vector<Slice> &slices,
              std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now());

    // Sound is likely to be asked for within seconds: connects the stream now if it was
    // disconnected after a silence, so that the next slice starts without that delay.
    void warmUp();

    // How long a silent stream stays connected (10 s; tests shorten it). Applies to streams
    // opened afterwards.
    static void setCloseAfter(int ms);

    // Disconnects the stream. Never fails, and waits for the output thread at most half a second:
    // one still held by the sound server then is left to end by itself.
    void close();

    // While set, open() fails at once, and an open() running in another thread stops waiting for
    // the sound server and fails within milliseconds. May be called from any thread.
    void setOpenCancelled(bool cancelled);

    // What the stream plays, as the desktop's volume mixer shows it; applies to streams opened
    // afterwards.
    void setMediaName(const QString &name) { m_mediaName = name; }

private:
    class Worker;

    bool open(WaveFile recording, const QString &path, QString *error);

    // The frame at which a millisecond offset of the recording begins.
    qint64 frameAt(qint32 ms) const;

    std::shared_ptr<Worker> m_worker;
    QThread *m_thread = nullptr;
    std::mutex m_openMutex;               // guards the two below, which another thread may use
    std::shared_ptr<Worker> m_opening;    // the worker open() is waiting for
    bool m_openCancelled = false;
    QString m_mediaName;
    int m_rate = 0;
    qint64 m_frames = 0;
};
