// The stream over libpulse's threaded main loop: its own thread talks to the server, and the
// calls here only take its lock, so none of them waits on the server.
#include "platform/PulseStream.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The connection and the stream are set up by the main loop's thread; the opening thread looks
// at their state this often until they are ready, have failed, or the time is up.
constexpr auto PollStep = std::chrono::milliseconds(1);

} // namespace

struct PulseStreamEvents
{
    static void onEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t, void *self)
    {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER) {
            if (pa_operation *op = pa_context_get_server_info(context, &onServerInfo, self))
                pa_operation_unref(op);
        }
    }

    static void onServerInfo(pa_context *, const pa_server_info *info, void *self)
    {
        auto *stream = static_cast<PulseStream *>(self);
        if (!info || !info->default_sink_name || !stream->m_stream)
            return;
        const char *device = pa_stream_get_device_name(stream->m_stream);
        stream->m_offDefault = device && strcmp(device, info->default_sink_name) != 0;
    }
};

QString PulseStream::open(int rate, qint64 bufferBytes, qint64 startBytes, int timeoutMs)
{
    close();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return QStringLiteral("No sound output device");
    pa_threaded_mainloop_set_name(m_loop, "tiktak-pulse");
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "tiktak");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "tiktak");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "tiktak", props);
    pa_proplist_free(props);
    if (!m_context || pa_threaded_mainloop_start(m_loop) < 0) {
        close();
        return QStringLiteral("No sound output device");
    }

    // Waits, with the lock held, until `settled` says the setup is over; false on timeout.
    const auto waitFor = [&](auto settled) {
        while (!settled()) {
            if (Clock::now() >= deadline)
                return false;
            pa_threaded_mainloop_unlock(m_loop);
            std::this_thread::sleep_for(PollStep);
            pa_threaded_mainloop_lock(m_loop);
        }
        return true;
    };

    pa_threaded_mainloop_lock(m_loop);
    QString error;
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = QStringLiteral("No sound output device");
    } else if (!waitFor([this] { return PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) == 0
                                        || pa_context_get_state(m_context) == PA_CONTEXT_READY; })) {
        error = QStringLiteral("The sound server does not answer");
    } else if (pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        error = QStringLiteral("No sound output device");
    } else {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, quint32(rate), 1};
        m_stream = pa_stream_new(m_context, "tiktak", &spec, nullptr);
        // The target length and the start threshold are asked for; the server chooses the rest.
        // Left to the server, the threshold was the target length less one request (60 of
        // 80 ms), so a stream waking from idle waited 20 ms longer than needed for its first
        // sound.
        pa_buffer_attr attr;
        attr.maxlength = quint32(-1);
        attr.tlength = quint32(bufferBytes);
        attr.prebuf = quint32(std::min(startBytes, bufferBytes));
        attr.minreq = quint32(-1);
        attr.fragsize = quint32(-1);
        // No device is named: the server plays the stream on its default output. It is not to
        // move it when the user picks another default: a stream the server moved while it
        // idled was seen to play nothing audible on the new output. The next speech opens a
        // new stream on the new default instead (see isOnDefaultOutput).
        // The target length is the stream's own buffer, not the whole latency: with the latency
        // adjusted to it, the server's part was so short that a slice now and then ran dry in
        // the middle of a speech (5 of 565 slices broken, a join 31 ms off, in 100 spoken times).
        const auto flags = PA_STREAM_DONT_MOVE;
        if (!m_stream || pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
            error = QStringLiteral("The sound output could not be opened");
        else if (!waitFor([this] { return PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)) == 0
                                          || pa_stream_get_state(m_stream) == PA_STREAM_READY; }))
            error = QStringLiteral("The sound server does not answer");
        else if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
            error = QStringLiteral("The sound output could not be opened");
        else {
            // Told of every change of the server's settings, in the main loop's thread.
            m_offDefault = false;
            pa_context_set_subscribe_callback(
                m_context, &PulseStreamEvents::onEvent, this);
            if (pa_operation *op = pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
                pa_operation_unref(op);
        }
    }
    pa_threaded_mainloop_unlock(m_loop);
    if (!error.isEmpty())
        close();
    return error;
}

bool PulseStream::readyLocked() const
{
    return m_stream && pa_context_get_state(m_context) == PA_CONTEXT_READY
        && pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

bool PulseStream::isOnDefaultOutput() const
{
    if (!m_loop)
        return false;
    pa_threaded_mainloop_lock(m_loop);
    const bool on = readyLocked() && !m_offDefault;
    pa_threaded_mainloop_unlock(m_loop);
    return on;
}

bool PulseStream::isReady() const
{
    if (!m_loop)
        return false;
    pa_threaded_mainloop_lock(m_loop);
    const bool ready = readyLocked();
    pa_threaded_mainloop_unlock(m_loop);
    return ready;
}

qint64 PulseStream::writableBytes() const
{
    if (!m_loop)
        return 0;
    pa_threaded_mainloop_lock(m_loop);
    const size_t n = readyLocked() ? pa_stream_writable_size(m_stream) : size_t(-1);
    pa_threaded_mainloop_unlock(m_loop);
    return n == size_t(-1) ? 0 : qint64(n);
}

bool PulseStream::write(const void *data, qint64 bytes)
{
    if (!m_loop)
        return false;
    pa_threaded_mainloop_lock(m_loop);
    const bool ok = readyLocked() && pa_stream_write(m_stream, data, size_t(bytes), nullptr, 0, PA_SEEK_RELATIVE) == 0;
    pa_threaded_mainloop_unlock(m_loop);
    return ok;
}

void PulseStream::close()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    if (m_stream) {
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}
