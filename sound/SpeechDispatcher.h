// The screen reader's speech: speech-dispatcher, through libspeechd opened at run time
// (SpeechdLibrary). Texts are said with the priority "message", which queues: a text waits for the
// messages already queued or being said (a screen reader's, whose speech has that priority too) and
// then is said whole; a screen reader's message that comes meanwhile waits for it in turn, and its
// own cancel (Orca's, at each key) drops only its own messages. Only the language is set (Russian):
// the voice, the rate, the pitch, the volume and the output module are the user's, as
// speech-dispatcher's settings have them for every client.
//
// The connection is made and used on a thread of its own, so that a speech-dispatcher that does not
// answer never holds up the caller: it is opened at the first text, and opened again after a failed
// one. Nothing starts speech-dispatcher: with none running (and so no screen reader speaking through
// it), a text fails at once, and the clock speaks with its own voice.
#pragma once

#include "sound/SpeechService.h"

#include <chrono>
#include <memory>

class SpeechDispatcher : public SpeechService
{
public:
    SpeechDispatcher();
    // Closes the connection; waits for its thread CloseWithin at most, and leaves it behind after
    // that (it ends with the program).
    ~SpeechDispatcher() override;

    void say(const QString &ssml, Listener listener) override;

    // The client's name as speech-dispatcher shows it (and its configuration's client sections
    // match it): "tiktak:clock".
    static constexpr const char *ClientName = "tiktak";
    static constexpr const char *ConnectionName = "clock";
    static constexpr const char *Language = "ru";
    static constexpr std::chrono::milliseconds CloseWithin{500};

    struct State;

private:
    std::shared_ptr<State> m_state;
};
