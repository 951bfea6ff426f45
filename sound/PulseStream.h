// One playback stream to the desktop's sound server over a connection of its own, so that a
// server that went away and came back is reached again by simply opening a new stream.
#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>

class PulseLibrary;
struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

class PulseStream
{
public:
    PulseStream() = default;
    ~PulseStream() { close(); }
    PulseStream(const PulseStream &) = delete;
    PulseStream &operator=(const PulseStream &) = delete;

    // Connects to the sound server and opens a 16-bit mono stream at `rate` on the server's
    // default output, asking the server to keep `bufferBytes` queued; a stream that ran dry plays
    // again as soon as `startBytes` are queued. Gives up after timeoutMs. The stream is an event
    // sound of the clock's, named by mediaName in the desktop's volume mixer.
    // Returns an empty string, or why there is no stream.
    QString open(int rate, qint64 bufferBytes, qint64 startBytes, int timeoutMs,
                 const QString &mediaName = QString());

    // The connection and the stream are both alive. A server that was stopped or restarted
    // leaves the stream dead for good.
    bool isReady() const;

    // The stream plays on the output the server calls its default. It stays on the output it
    // was opened on (the server does not move it); when the user picks another default, this
    // turns false, and a new stream goes to the new default.
    bool isOnDefaultOutput() const;

    // How many bytes the stream takes now; 0 when it is dead.
    qint64 writableBytes() const;

    // Queues the bytes behind what was written before; false when the stream is dead.
    bool write(const void *data, qint64 bytes);

    // Leaves the server. Never fails and never waits on the server.
    void close();

    bool isOpen() const { return m_loop != nullptr; }

    // While *flag is true, open() gives up at once instead of waiting for the server's answer:
    // another thread sets it to have this one end without waiting out a server that does not
    // answer. The flag must outlive the stream.
    void cancelWith(const std::atomic<bool> *flag) { m_cancel = flag; }

private:
    bool readyLocked() const;
    friend struct PulseStreamEvents; // the server's notices, in the main loop's thread

    const PulseLibrary *m_pulse = nullptr; // libpulse's calls; the first open() loads the library
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    bool m_offDefault = false; // under the main loop's lock
    const std::atomic<bool> *m_cancel = nullptr;
};
