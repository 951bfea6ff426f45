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
#include <utility>
#include <vector>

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
// How long the theme's connection to the sound server stays once its last sound has ended. Each
// connection has a shared memory pool of its own that keeps every page a sound ever filled: kept
// for the whole run, the pool of the one connection grew by a few hundred kB a day. Connected
// anew for each reminder, its memory goes back each time; connecting takes a few milliseconds.
constexpr auto ThemeIdle = std::chrono::seconds(10);

} // namespace

// libcanberra, loaded on the alert thread when the first alert sounds: a clock whose alarms never
// come due does not carry it, nor the libraries it brings, and it starts without loading them.
struct Canberra
{
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_context_cancel) cancel = nullptr;
    decltype(&ca_context_playing) playing = nullptr;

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
        cancel = reinterpret_cast<decltype(cancel)>(dlsym(lib, "ca_context_cancel"));
        playing = reinterpret_cast<decltype(playing)>(dlsym(lib, "ca_context_playing"));
        if (!create || !destroy || !changeProps || !play || !cancel || !playing) {
            create = nullptr;
            return false;
        }
        return true; // kept loaded: its threads may still be playing when the program ends
    }

private:
    bool m_tried = false;
};

// Everything that may wait on the sound server (loading the theme's driver, connecting,
// decoding the file, opening our own stream, cutting a sound off) runs in this thread, never in
// the caller's. The thread is detached and holds the worker: whoever ends it waits only so long.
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
        m_wake.notify_all();
        return m_endedChanged.wait_for(lock, limit, [this] { return m_ended; });
    }

    PlayId request(const QString &text)
    {
        PlayId id;
        {
            std::lock_guard lock(m_mutex);
            id = ++m_lastId;
            if (id == 0) // after four thousand million plays
                id = ++m_lastId;
            m_requests.push_back({id, text});
        }
        m_wake.notify_all();
        return id;
    }

    // Only takes note under the lock: the thread does the cutting off, which talks to the server.
    void stop(PlayId id)
    {
        {
            std::lock_guard lock(m_mutex);
            if (std::erase_if(m_requests, [id](const Play &p) { return p.id == id; }) > 0)
                return; // not started: nothing to cut off
            if (id == m_toneId) {
                m_toneStopped = true;
                if (m_toneOutput)
                    m_toneOutput->setOpenCancelled(true); // gives up connecting at once
            } else {
                // A theme sound, playing in libcanberra's own thread, being started, or ended.
                m_stops.push_back(id);
            }
        }
        m_wake.notify_all();
    }

private:
    struct Play
    {
        PlayId id;
        QString text;
    };

    void run()
    {
        std::unique_lock lock(m_mutex);
        const auto work = [this] { return m_finishing || !m_requests.empty() || !m_stops.empty(); };
        for (;;) {
            if (!m_context) {
                m_wake.wait(lock, work);
            } else if (!m_wake.wait_for(lock, ThemeIdle, work)) {
                lock.unlock();
                releaseWhenSilent();
                lock.lock();
                continue;
            }
            if (m_finishing)
                break;
            cancelStopped(lock);
            if (m_requests.empty())
                continue;
            const Play play = m_requests.front();
            m_requests.pop_front();
            lock.unlock();
            const bool themed = playTheme(play);
            lock.lock();
            if (!themed)
                playTone(play, lock);
        }
        lock.unlock();
        // Cancels the theme sounds still playing.
        if (m_context)
            m_canberra.destroy(m_context);
        lock.lock();
        m_ended = true;
        m_endedChanged.notify_all();
    }

    // Cuts off the theme sounds that were stopped. Called and returns with the lock held, which
    // it lets go while libcanberra works.
    void cancelStopped(std::unique_lock<std::mutex> &lock)
    {
        if (m_stops.empty())
            return;
        const std::vector<PlayId> stops = std::exchange(m_stops, {});
        if (!m_context)
            return; // no theme sound has played
        lock.unlock();
        // Kills the sound's stream on the server and returns, without waiting for an answer.
        for (const PlayId id : stops)
            m_canberra.cancel(m_context, id);
        lock.lock();
    }

    // Lets the theme's connection go once none of its sounds plays any more.
    void releaseWhenSilent()
    {
        std::erase_if(m_themePlays, [this](PlayId id) {
            int playing = 0;
            return m_canberra.playing(m_context, id, &playing) != CA_SUCCESS || !playing;
        });
        if (!m_themePlays.empty())
            return;
        m_canberra.destroy(m_context);
        m_context = nullptr;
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

    bool playTheme(const Play &play)
    {
        if (!m_context)
            m_context = newContext();
        if (!m_context)
            return false;
        // Returns once the sound has started (or failed to); the theme's stream plays on in
        // the library's own thread, known there by the play's id.
        const auto start = [&] {
            const QByteArray what = play.text.toUtf8();
            return m_canberra.play(m_context, play.id, CA_PROP_EVENT_ID, m_eventId.constData(),
                                   CA_PROP_EVENT_DESCRIPTION, what.constData(), CA_PROP_MEDIA_NAME,
                                   what.constData(), CA_PROP_MEDIA_ROLE, "event", nullptr);
        };
        int result = start();
        if (result != CA_SUCCESS && result != CA_ERROR_NOTFOUND) {
            // The library keeps its first connection to the sound server: after the server
            // was restarted it only fails. A new context connects anew.
            m_canberra.destroy(m_context);
            m_themePlays.clear();
            m_context = newContext();
            result = m_context ? start() : CA_ERROR_STATE;
        }
        if (result == CA_SUCCESS)
            m_themePlays.push_back(play.id);
        return result == CA_SUCCESS;
    }

    // Plays the tone through a stream of our own and waits for it to end, to be stopped, or for
    // the end of the thread. Called and returns with the lock held.
    void playTone(const Play &play, std::unique_lock<std::mutex> &lock)
    {
        // Stopped while the theme was being tried.
        if (std::erase(m_stops, play.id) > 0)
            return;
        const WaveFile tone = AlertSound::tone();
        const int ms = int(qint64(tone.samples.size()) * 1000 / tone.sampleRate);
        AudioOutput output;
        output.setMediaName(play.text);
        output.setOpenCancelled(m_finishing);
        m_toneOutput = &output;
        m_toneId = play.id;
        m_toneStopped = false;
        lock.unlock();
        const bool opened = output.open(tone);
        lock.lock();
        m_toneOutput = nullptr;
        if (opened && !m_toneStopped && !m_finishing) {
            output.play(0, ms);
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms + ToneTailMs);
            for (;;) {
                const bool woken = m_wake.wait_until(
                    lock, end, [this] { return m_finishing || m_toneStopped || !m_stops.empty(); });
                if (!woken || m_finishing || m_toneStopped)
                    break;
                cancelStopped(lock); // a theme sound's box answered while the tone plays
            }
        }
        m_toneId = 0;
        lock.unlock();
        // Disconnects the stream: whatever of the tone the server still holds is dropped.
        output.close();
        lock.lock();
    }

    const QByteArray m_eventId;
    // Used by the thread only.
    Canberra m_canberra;
    ca_context *m_context = nullptr;
    std::vector<PlayId> m_themePlays; // started on m_context, and perhaps still playing

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_endedChanged;
    // Guarded by m_mutex:
    std::deque<Play> m_requests;
    std::vector<PlayId> m_stops; // plays to cut off, theme sounds as far as is known
    PlayId m_lastId = 0;
    PlayId m_toneId = 0;         // the play whose tone is opening or sounding
    bool m_toneStopped = false;  // that play was stopped
    bool m_finishing = false;
    bool m_ended = false;
    AudioOutput *m_toneOutput = nullptr; // the tone's output while it opens
};

AlertSound::AlertSound(QByteArray eventId)
    : m_worker(Worker::start(std::move(eventId)))
{
}

AlertSound::~AlertSound()
{
    m_worker->finish(EndWithin);
}

AlertSound::PlayId AlertSound::play(const QString &text)
{
    return m_worker->request(text);
}

void AlertSound::stop(PlayId id)
{
    m_worker->stop(id);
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
