// The stream over libpulse's threaded main loop: its own thread talks to the server, and the
// calls here only take its lock, so none of them waits on the server.
#include "sound/PulseStream.h"

#include "sound/PulseLibrary.h"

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
            const PulseLibrary *pulse = static_cast<PulseStream *>(self)->m_pulse;
            if (pa_operation *op = pulse->contextGetServerInfo(context, &onServerInfo, self))
                pulse->operationUnref(op);
        }
    }

    static void onServerInfo(pa_context *, const pa_server_info *info, void *self)
    {
        auto *stream = static_cast<PulseStream *>(self);
        if (!info || !info->default_sink_name || !stream->m_stream)
            return;
        const char *device = stream->m_pulse->streamGetDeviceName(stream->m_stream);
        stream->m_offDefault = device && strcmp(device, info->default_sink_name) != 0;
    }
};

QString PulseStream::open(int rate, qint64 bufferBytes, qint64 startBytes, int timeoutMs, const QString &mediaName)
{
    close();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Without libpulse there is no sound server to reach: the same as no server at all.
    m_pulse = PulseLibrary::get();
    if (!m_pulse)
        return QStringLiteral("No sound output device");
    m_loop = m_pulse->loopNew();
    if (!m_loop)
        return QStringLiteral("No sound output device");
    m_pulse->loopSetName(m_loop, "tiktak-pulse");
    // How the desktop's volume mixer names the clock and its sounds; the role lets the desktop's
    // rules for event sounds (their own volume, ducking) apply.
    pa_proplist *props = m_pulse->proplistNew();
    m_pulse->proplistSets(props, PA_PROP_APPLICATION_NAME, TIKTAK_TITLE);
    m_pulse->proplistSets(props, PA_PROP_APPLICATION_ID, TIKTAK_APP_ID);
    m_pulse->proplistSets(props, PA_PROP_APPLICATION_ICON_NAME, "tiktak");
    m_context = m_pulse->contextNew(m_pulse->loopGetApi(m_loop), TIKTAK_TITLE, props);
    m_pulse->proplistFree(props);
    if (!m_context || m_pulse->loopStart(m_loop) < 0) {
        close();
        return QStringLiteral("No sound output device");
    }

    // Waits, with the lock held, until `settled` says the setup is over; false on timeout or when
    // cancelled.
    const auto waitFor = [&](auto settled) {
        while (!settled()) {
            if (Clock::now() >= deadline || (m_cancel && *m_cancel))
                return false;
            m_pulse->loopUnlock(m_loop);
            std::this_thread::sleep_for(PollStep);
            m_pulse->loopLock(m_loop);
        }
        return true;
    };

    m_pulse->loopLock(m_loop);
    QString error;
    if (m_pulse->contextConnect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = QStringLiteral("No sound output device");
    } else if (!waitFor([this] { return PA_CONTEXT_IS_GOOD(m_pulse->contextGetState(m_context)) == 0
                                        || m_pulse->contextGetState(m_context) == PA_CONTEXT_READY; })) {
        error = QStringLiteral("The sound server does not answer");
    } else if (m_pulse->contextGetState(m_context) != PA_CONTEXT_READY) {
        error = QStringLiteral("No sound output device");
    } else {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, quint32(rate), 1};
        const QByteArray name = (mediaName.isEmpty() ? QStringLiteral(TIKTAK_TITLE) : mediaName).toUtf8();
        pa_proplist *streamProps = m_pulse->proplistNew();
        m_pulse->proplistSets(streamProps, PA_PROP_MEDIA_ROLE, "event");
        m_stream = m_pulse->streamNew(m_context, name.constData(), &spec, nullptr, streamProps);
        m_pulse->proplistFree(streamProps);
        // The target length and the start threshold are asked for; the server chooses the rest.
        // Left to the server, the threshold was the target length less one request (60 of
        // 80 ms), so a stream waking from idle waited 20 ms longer than needed for its first
        // sound.
        pa_buffer_attr attr;
        attr.maxlength = quint32(-1);
        attr.tlength = quint32(bufferBytes);
        attr.prebuf = quint32(std::min(startBytes, bufferBytes));
        // The server plays from its own buffer, which it fills ahead of the speaker (a timed
        // sink, as a sound card's): filled as far ahead as the stretch this stream keeps queued, it
        // emptied the stream at every fill, which then restarted and had the server rewind, about
        // every 75 ms of a speech (a recorder on the output's monitor heard the speech broken).
        // The server's buffer is asked for half that stretch: the server keeps the target length
        // less two requests.
        attr.minreq = quint32(std::max<qint64>(2, (bufferBytes - startBytes / 2) / 2) & ~qint64(1));
        attr.fragsize = quint32(-1);
        // No device is named: the server plays the stream on its default output. It is not to
        // move it when the user picks another default: a stream the server moved while it
        // idled was seen to play nothing audible on the new output. The next speech opens a
        // new stream on the new default instead (see isOnDefaultOutput).
        // The target length is the stream's own buffer, not the whole latency: with the latency
        // adjusted to it, the server's part was so short that a slice now and then ran dry in
        // the middle of a speech (5 of 565 slices broken, a join 31 ms off, in 100 spoken times).
        const auto flags = PA_STREAM_DONT_MOVE;
        if (!m_stream || m_pulse->streamConnectPlayback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
            error = QStringLiteral("The sound output could not be opened");
        else if (!waitFor([this] { return PA_STREAM_IS_GOOD(m_pulse->streamGetState(m_stream)) == 0
                                          || m_pulse->streamGetState(m_stream) == PA_STREAM_READY; }))
            error = QStringLiteral("The sound server does not answer");
        else if (m_pulse->streamGetState(m_stream) != PA_STREAM_READY)
            error = QStringLiteral("The sound output could not be opened");
        else {
            // Told of every change of the server's settings, in the main loop's thread.
            m_offDefault = false;
            m_pulse->contextSetSubscribeCallback(
                m_context, &PulseStreamEvents::onEvent, this);
            if (pa_operation *op = m_pulse->contextSubscribe(m_context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
                m_pulse->operationUnref(op);
        }
    }
    m_pulse->loopUnlock(m_loop);
    if (!error.isEmpty())
        close();
    return error;
}

bool PulseStream::readyLocked() const
{
    return m_stream && m_pulse->contextGetState(m_context) == PA_CONTEXT_READY
        && m_pulse->streamGetState(m_stream) == PA_STREAM_READY;
}

bool PulseStream::isOnDefaultOutput() const
{
    if (!m_loop)
        return false;
    m_pulse->loopLock(m_loop);
    const bool on = readyLocked() && !m_offDefault;
    m_pulse->loopUnlock(m_loop);
    return on;
}

bool PulseStream::isReady() const
{
    if (!m_loop)
        return false;
    m_pulse->loopLock(m_loop);
    const bool ready = readyLocked();
    m_pulse->loopUnlock(m_loop);
    return ready;
}

qint64 PulseStream::writableBytes() const
{
    if (!m_loop)
        return 0;
    m_pulse->loopLock(m_loop);
    const size_t n = readyLocked() ? m_pulse->streamWritableSize(m_stream) : size_t(-1);
    m_pulse->loopUnlock(m_loop);
    return n == size_t(-1) ? 0 : qint64(n);
}

bool PulseStream::write(const void *data, qint64 bytes)
{
    if (!m_loop)
        return false;
    m_pulse->loopLock(m_loop);
    const bool ok = readyLocked() && m_pulse->streamWrite(m_stream, data, size_t(bytes), nullptr, 0, PA_SEEK_RELATIVE) == 0;
    m_pulse->loopUnlock(m_loop);
    return ok;
}

void PulseStream::close()
{
    if (!m_loop)
        return;
    m_pulse->loopLock(m_loop);
    if (m_stream) {
        m_pulse->streamDisconnect(m_stream);
        m_pulse->streamUnref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        m_pulse->contextDisconnect(m_context);
        m_pulse->contextUnref(m_context);
        m_context = nullptr;
    }
    m_pulse->loopUnlock(m_loop);
    m_pulse->loopStop(m_loop);
    m_pulse->loopFree(m_loop);
    m_loop = nullptr;
}
