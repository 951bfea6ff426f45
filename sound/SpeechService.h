// A speech service that says text in the voice the user's screen reader speaks with, queued with the
// screen reader's own speech: speech-dispatcher (SpeechDispatcher), or a test's stand-in.
#pragma once

#include <QString>

#include <functional>

class SpeechService
{
public:
    // What becomes of a text handed over: Failed when it could not be handed over (no service, or
    // it refused it), the only event then; otherwise Begin when it starts to sound, Mark for each
    // mark of it said, and End when it has been said, or Cancelled when it was dropped.
    enum class Event { Failed, Begin, Mark, End, Cancelled };
    // Called from any thread, the service's own ones too: it must not wait for anything.
    using Listener = std::function<void(Event event, const QString &mark)>;

    virtual ~SpeechService() = default;

    // Hands `ssml` (a <speak> element; its <mark name="..."/> elements are reported as they are
    // reached) over to be said after what the service says or has queued, and returns at once.
    // `listener` hears of what becomes of it.
    virtual void say(const QString &ssml, Listener listener) = 0;
};
