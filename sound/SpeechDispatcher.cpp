#include "sound/SpeechDispatcher.h"

#include "sound/SpeechdLibrary.h"

#include <QByteArray>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Event = SpeechService::Event;

struct Request
{
    QByteArray ssml;
    SpeechService::Listener listener;
};

} // namespace

// What the caller, the connection's thread and libspeechd's event thread share.
struct SpeechDispatcher::State
{
    std::mutex lock;
    std::condition_variable wake;  // a request, or the end
    std::condition_variable ended; // the thread has closed the connection
    std::deque<Request> requests;
    bool running = false; // the thread was started
    bool stopping = false;
    bool done = false;

    // The connection's thread's own.
    SPDConnection *connection = nullptr;
    size_t clientId = 0;

    // Under `lock`: the texts handed over and not yet ended, by message id, and the events that came
    // for an id before spd_say gave it back.
    std::map<size_t, SpeechService::Listener> listening;
    std::map<size_t, std::vector<std::pair<Event, QString>>> early;

    void run(const std::shared_ptr<State> &self);
    bool open(const std::shared_ptr<State> &self);
    void close();
    void hand(Request request, const std::shared_ptr<State> &self);
    void deliver(size_t message, Event event, const QString &mark);
};

namespace {

// libspeechd's callbacks carry no pointer of their own: the connections are found by their client
// id. Never destroyed: a connection's thread left behind may still use it as the program ends.
struct Registry
{
    std::mutex lock;
    std::map<size_t, std::weak_ptr<SpeechDispatcher::State>> states;
};

Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

std::shared_ptr<SpeechDispatcher::State> stateOf(size_t clientId)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto found = r.states.find(clientId);
    return found == r.states.end() ? nullptr : found->second.lock();
}

void onEvent(size_t message, size_t clientId, SPDNotificationType type)
{
    const auto state = stateOf(clientId);
    if (!state)
        return;
    switch (type) {
    case SPD_EVENT_BEGIN:
        state->deliver(message, Event::Begin, {});
        break;
    case SPD_EVENT_END:
        state->deliver(message, Event::End, {});
        break;
    case SPD_EVENT_CANCEL:
        state->deliver(message, Event::Cancelled, {});
        break;
    default:
        break;
    }
}

void onMark(size_t message, size_t clientId, SPDNotificationType type, char *mark)
{
    const auto state = stateOf(clientId);
    // speech-dispatcher's own marks (__spd_...) are not the text's.
    if (state && type == SPD_EVENT_INDEX_MARK && mark && std::strncmp(mark, "__spd", 5) != 0)
        state->deliver(message, Event::Mark, QString::fromUtf8(mark));
}

} // namespace

void SpeechDispatcher::State::deliver(size_t message, Event event, const QString &mark)
{
    SpeechService::Listener listener;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto found = listening.find(message);
        if (found == listening.end()) {
            early[message].emplace_back(event, mark);
            return;
        }
        listener = found->second;
        if (event == Event::End || event == Event::Cancelled)
            listening.erase(found);
    }
    listener(event, mark);
}

bool SpeechDispatcher::State::open(const std::shared_ptr<State> &self)
{
    const SpeechdLibrary *spd = SpeechdLibrary::get();
    if (!spd)
        return false;
    char *error = nullptr;
    // Not spawned: a screen reader that speaks through speech-dispatcher has it running.
    connection = spd->open(ClientName, ConnectionName, nullptr, SPD_MODE_THREADED, nullptr, 0, &error);
    std::free(error);
    if (!connection)
        return false;
    const int id = spd->clientId(connection);
    if (id <= 0 || spd->setLanguage(connection, Language) != 0 || spd->setDataMode(connection, SPD_DATA_SSML) != 0
        || spd->setNotificationOn(connection, SPD_BEGIN) != 0 || spd->setNotificationOn(connection, SPD_END) != 0
        || spd->setNotificationOn(connection, SPD_CANCEL) != 0
        || spd->setNotificationOn(connection, SPD_INDEX_MARKS) != 0) {
        close();
        return false;
    }
    clientId = size_t(id);
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        registry().states[clientId] = self;
    }
    connection->callback_begin = &onEvent;
    connection->callback_end = &onEvent;
    connection->callback_cancel = &onEvent;
    connection->callback_im = &onMark;
    return true;
}

void SpeechDispatcher::State::close()
{
    if (!connection)
        return;
    SpeechdLibrary::get()->close(connection);
    connection = nullptr;
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        registry().states.erase(clientId);
    }
    clientId = 0;
    // What was handed over to this connection never ends now.
    std::map<size_t, SpeechService::Listener> lost;
    {
        std::lock_guard<std::mutex> guard(lock);
        lost.swap(listening);
        early.clear();
    }
    for (auto &[message, listener] : lost)
        listener(Event::Cancelled, {});
}

void SpeechDispatcher::State::hand(Request request, const std::shared_ptr<State> &self)
{
    // A connection that speech-dispatcher closed (it was restarted) fails once; it is opened again
    // for a second try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connection && !open(self))
            break;
        const int message = SpeechdLibrary::get()->say(connection, SPD_MESSAGE, request.ssml.constData());
        if (message > 0) {
            std::vector<std::pair<Event, QString>> before;
            bool ended = false;
            {
                std::lock_guard<std::mutex> guard(lock);
                const auto found = early.find(size_t(message));
                if (found != early.end()) {
                    before = std::move(found->second);
                    early.erase(found);
                }
                for (const auto &e : before)
                    ended = ended || e.first == Event::End || e.first == Event::Cancelled;
                if (!ended)
                    listening[size_t(message)] = request.listener;
            }
            for (const auto &[event, mark] : before)
                request.listener(event, mark);
            return;
        }
        close();
    }
    request.listener(Event::Failed, {});
}

void SpeechDispatcher::State::run(const std::shared_ptr<State> &self)
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return stopping || !requests.empty(); });
        if (stopping)
            break;
        Request request = std::move(requests.front());
        requests.pop_front();
        guard.unlock();
        hand(std::move(request), self);
        guard.lock();
    }
    std::deque<Request> left;
    left.swap(requests);
    guard.unlock();
    for (Request &request : left)
        request.listener(Event::Failed, {});
    close();
    guard.lock();
    done = true;
    ended.notify_all();
}

SpeechDispatcher::SpeechDispatcher()
    : m_state(std::make_shared<State>())
{
}

SpeechDispatcher::~SpeechDispatcher()
{
    std::unique_lock<std::mutex> guard(m_state->lock);
    if (!m_state->running)
        return;
    m_state->stopping = true;
    m_state->wake.notify_all();
    // A speech-dispatcher that does not answer holds the thread in its call: it is left to end
    // with the program, holding the state it shares.
    m_state->ended.wait_for(guard, CloseWithin, [this] { return m_state->done; });
}

void SpeechDispatcher::say(const QString &ssml, Listener listener)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->requests.push_back({ssml.toUtf8(), std::move(listener)});
    if (!std::exchange(m_state->running, true))
        std::thread([state = m_state] { state->run(state); }).detach();
    m_state->wake.notify_all();
}
