// Opens libspeechd with dlopen and fills the table of its calls.
#include "sound/SpeechdLibrary.h"

#include <dlfcn.h>

#include <type_traits>

// Looks `symbol` up for `call`; the compiler checks that `call` has the header's prototype of
// the very function named, so a name and a type cannot be mixed up.
#define TIKTAK_SPEECHD_CALL(call, symbol)                                                          \
    do {                                                                                           \
        static_assert(std::is_same_v<decltype(call), decltype(&symbol)>);                          \
        call = reinterpret_cast<decltype(&symbol)>(dlsym(lib, #symbol));                           \
        found = found && call != nullptr;                                                          \
    } while (false)

SpeechdLibrary::SpeechdLibrary()
{
    void *lib = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return;
    bool found = true;
    TIKTAK_SPEECHD_CALL(open, spd_open2);
    TIKTAK_SPEECHD_CALL(close, spd_close);
    TIKTAK_SPEECHD_CALL(clientId, spd_get_client_id);
    TIKTAK_SPEECHD_CALL(say, spd_say);
    TIKTAK_SPEECHD_CALL(cancel, spd_cancel);
    TIKTAK_SPEECHD_CALL(setLanguage, spd_set_language);
    TIKTAK_SPEECHD_CALL(setDataMode, spd_set_data_mode);
    TIKTAK_SPEECHD_CALL(setNotificationOn, spd_set_notification_on);
    if (!found) {
        // Nothing of it has been called: a library without all of these is let go again.
        dlclose(lib);
        return;
    }
    // Kept loaded: its event threads live in it.
    m_loaded = true;
}

#undef TIKTAK_SPEECHD_CALL

const SpeechdLibrary *SpeechdLibrary::get()
{
    // Built once, by the first caller; others wait for it.
    static const SpeechdLibrary library;
    return library.m_loaded ? &library : nullptr;
}
