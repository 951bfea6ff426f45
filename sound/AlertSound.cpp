// The theme's alarm through libcanberra, and the tone of our own through AudioOutput.
#include "sound/AlertSound.h"

#include "sound/AudioOutput.h"

#include <canberra.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <numbers>
#include <thread>

namespace {

constexpr int ToneRate = 22050;
constexpr int BeepHz = 880;
constexpr int BeepMs = 150;
constexpr int GapMs = 100;
constexpr int ToneRampMs = 10;
constexpr double ToneLevel = 0.5;
// How long the tone's stream stays connected after the tone, so that its end is heard.
constexpr int ToneTailMs = 300;
// How long the end of the alert sound waits for its thread. libcanberra's calls (connecting,
// playing, ending a context) wait for the sound server without a limit, and opening the tone's
// stream waits up to three seconds: a thread held there longer is left behind, never joined.
constexpr auto EndWithin = std::chrono::milliseconds(500);

} // namespace

// libcanberra, loaded on the alert thread when the first alert sounds: a clock whose alarms never
// come due does not carry it, nor the libraries it brings, and it starts without loading them.
struct Canberra
{
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;

    bool load()
    {
        if (m_tried)
            return create != nullptr;
        m_tried = true;
        void *lib = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return false;
        create = reinterpret_cast<decltype(create)>(dlsym(lib, "ca_context_create"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(lib, "ca_context_destroy"));
        changeProps = reinterpret_cast<decltype(changeProps)>(dlsym(lib, "ca_context_change_props"));
        play = reinterpret_cast<decltype(play)>(dlsym(lib, "ca_context_play"));
        if (!create || !destroy || !changeProps || !play) {
            create = nullptr;
            return false;
        }
        return true; // kept loaded: its threads may still be playing when the program ends
    }

private:
    bool m_tried = false;
};

// Everything that may wait on the sound server (loading the theme's driver, connecting,
// decoding the file, opening our own stream) runs in this thread, never in the caller's. The
// thread is detached and holds the worker: whoever ends it waits only so long.
class AlertSound::Worker
{
public:
    explicit Worker(QByteArray eventId)
        : m_eventId(std::move(eventId))
    {
    }

    static std::shared_ptr<Worker> start(QByteArray eventId)
    {
        auto worker = std::make_shared<Worker>(std::move(eventId));
        std::thread([worker] { worker->run(); }).detach();
        return worker;
    }

    // Asks the thread to end and waits for that up to `limit`; false when it has not ended.
    bool finish(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_finishing = true;
        if (m_toneOutput)
            m_toneOutput->setOpenCancelled(true); // stops waiting for the server at once
        m_wake.notify_one();
        return m_endedChanged.wait_for(lock, limit, [this] { return m_ended; });
    }

    void request(const QString &text)
    {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(text);
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        ca_context *context = nullptr;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_finishing || !m_requests.empty(); });
            if (m_finishing)
                break;
            const QString text = m_requests.front();
            m_requests.pop_front();
            lock.unlock();
            if (!playTheme(context, text))
                playTone(text);
            lock.lock();
        }
        lock.unlock();
        // Cancels a theme sound still playing.
        if (context)
            m_canberra.destroy(context);
        lock.lock();
        m_ended = true;
        m_endedChanged.notify_all();
    }

    ca_context *newContext()
    {
        ca_context *context = nullptr;
        if (!m_canberra.load() || m_canberra.create(&context) != CA_SUCCESS)
            return nullptr;
        m_canberra.changeProps(context, CA_PROP_APPLICATION_NAME, TIKTAK_TITLE, CA_PROP_APPLICATION_ID, TIKTAK_APP_ID,
                               CA_PROP_APPLICATION_ICON_NAME, "tiktak", nullptr);
        return context;
    }

    bool playTheme(ca_context *&context, const QString &text)
    {
        if (!context)
            context = newContext();
        if (!context)
            return false;
        // Returns once the sound has started (or failed to); the theme's stream plays on in
        // the library's own thread.
        const auto play = [&] {
            const QByteArray what = text.toUtf8();
            return m_canberra.play(context, 0, CA_PROP_EVENT_ID, m_eventId.constData(), CA_PROP_EVENT_DESCRIPTION,
                                   what.constData(), CA_PROP_MEDIA_NAME, what.constData(), CA_PROP_MEDIA_ROLE,
                                   "event", nullptr);
        };
        int result = play();
        if (result != CA_SUCCESS && result != CA_ERROR_NOTFOUND) {
            // The library keeps its first connection to the sound server: after the server
            // was restarted it only fails. A new context connects anew.
            m_canberra.destroy(context);
            context = newContext();
            result = context ? play() : CA_ERROR_STATE;
        }
        return result == CA_SUCCESS;
    }

    // Plays the tone through a stream of our own and waits for it to end, or for the end of
    // the thread.
    void playTone(const QString &text)
    {
        const WaveFile tone = AlertSound::tone();
        const int ms = int(qint64(tone.samples.size()) * 1000 / tone.sampleRate);
        AudioOutput output;
        output.setMediaName(text);
        {
            std::lock_guard lock(m_mutex);
            output.setOpenCancelled(m_finishing);
            m_toneOutput = &output;
        }
        const bool opened = output.open(tone);
        std::unique_lock lock(m_mutex);
        m_toneOutput = nullptr;
        if (!opened)
            return; // no sound output at all: the reminder stays silent
        output.play(0, ms);
        m_wake.wait_for(lock, std::chrono::milliseconds(ms + ToneTailMs), [this] { return m_finishing; });
    }

    const QByteArray m_eventId;
    Canberra m_canberra; // used by the thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QString> m_requests; // guarded by m_mutex
    bool m_finishing = false;       // guarded by m_mutex
    bool m_ended = false;           // guarded by m_mutex
    AudioOutput *m_toneOutput = nullptr; // the tone's output while it opens; guarded by m_mutex
    std::condition_variable m_endedChanged;
};

AlertSound::AlertSound(QByteArray eventId)
    : m_worker(Worker::start(std::move(eventId)))
{
}

AlertSound::~AlertSound()
{
    m_worker->finish(EndWithin);
}

void AlertSound::play(const QString &text)
{
    m_worker->request(text);
}

WaveFile AlertSound::tone()
{
    const int beep = ToneRate * BeepMs / 1000;
    const int gap = ToneRate * GapMs / 1000;
    const int ramp = ToneRate * ToneRampMs / 1000;
    WaveFile tone;
    tone.sampleRate = ToneRate;
    tone.samples.reserve(size_t(2 * beep + gap));
    for (int b = 0; b < 2; ++b) {
        if (b > 0)
            tone.samples.insert(tone.samples.end(), size_t(gap), 0);
        for (int i = 0; i < beep; ++i) {
            const int edge = std::min(i, beep - 1 - i);
            const double gain = edge < ramp ? 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp) : 1.0;
            const double v = std::sin(2 * std::numbers::pi * BeepHz * i / ToneRate);
            tone.samples.push_back(qint16(std::lround(v * gain * ToneLevel * 32767)));
        }
    }
    return tone;
}
