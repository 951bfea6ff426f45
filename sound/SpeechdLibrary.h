// The libspeechd calls the clock makes to speech-dispatcher, looked up in the library when it is
// first needed.
#pragma once

#include <libspeechd.h>

// libspeechd is not linked: the clock runs, with its own voice, where speech-dispatcher is not
// installed. SpeechDispatcher's thread opens it (libspeechd.so.2, Debian's libspeechd2) when the
// clock first speaks through it, and it stays loaded until the program ends.
class SpeechdLibrary
{
public:
    // The library's calls, loaded once on the first call from whichever thread comes first;
    // nullptr when libspeechd or any of the calls below is missing.
    static const SpeechdLibrary *get();

    decltype(&spd_open2) open = nullptr;
    decltype(&spd_close) close = nullptr;
    decltype(&spd_get_client_id) clientId = nullptr;
    decltype(&spd_say) say = nullptr;
    decltype(&spd_cancel) cancel = nullptr;
    decltype(&spd_set_language) setLanguage = nullptr;
    decltype(&spd_set_data_mode) setDataMode = nullptr;
    decltype(&spd_set_notification_on) setNotificationOn = nullptr;

    SpeechdLibrary(const SpeechdLibrary &) = delete;
    SpeechdLibrary &operator=(const SpeechdLibrary &) = delete;

private:
    SpeechdLibrary();

    bool m_loaded = false;
};
