// Opens libpulse with dlopen and fills the table of its calls.
#include "sound/PulseLibrary.h"

#include <dlfcn.h>

#include <type_traits>

// Looks `symbol` up for `call`; the compiler checks that `call` has the header's prototype of
// the very function named, so a name and a type cannot be mixed up.
#define TIKTAK_PULSE_CALL(call, symbol)                                                            \
    do {                                                                                           \
        static_assert(std::is_same_v<decltype(call), decltype(&symbol)>);                          \
        call = reinterpret_cast<decltype(&symbol)>(dlsym(lib, #symbol));                           \
        found = found && call != nullptr;                                                          \
    } while (false)

PulseLibrary::PulseLibrary()
{
    void *lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return;
    bool found = true;
    TIKTAK_PULSE_CALL(loopNew, pa_threaded_mainloop_new);
    TIKTAK_PULSE_CALL(loopSetName, pa_threaded_mainloop_set_name);
    TIKTAK_PULSE_CALL(loopGetApi, pa_threaded_mainloop_get_api);
    TIKTAK_PULSE_CALL(loopStart, pa_threaded_mainloop_start);
    TIKTAK_PULSE_CALL(loopLock, pa_threaded_mainloop_lock);
    TIKTAK_PULSE_CALL(loopUnlock, pa_threaded_mainloop_unlock);
    TIKTAK_PULSE_CALL(loopStop, pa_threaded_mainloop_stop);
    TIKTAK_PULSE_CALL(loopFree, pa_threaded_mainloop_free);
    TIKTAK_PULSE_CALL(proplistNew, pa_proplist_new);
    TIKTAK_PULSE_CALL(proplistSets, pa_proplist_sets);
    TIKTAK_PULSE_CALL(proplistFree, pa_proplist_free);
    TIKTAK_PULSE_CALL(contextNew, pa_context_new_with_proplist);
    TIKTAK_PULSE_CALL(contextConnect, pa_context_connect);
    TIKTAK_PULSE_CALL(contextGetState, pa_context_get_state);
    TIKTAK_PULSE_CALL(contextGetServerInfo, pa_context_get_server_info);
    TIKTAK_PULSE_CALL(contextSetSubscribeCallback, pa_context_set_subscribe_callback);
    TIKTAK_PULSE_CALL(contextSubscribe, pa_context_subscribe);
    TIKTAK_PULSE_CALL(contextDisconnect, pa_context_disconnect);
    TIKTAK_PULSE_CALL(contextUnref, pa_context_unref);
    TIKTAK_PULSE_CALL(operationUnref, pa_operation_unref);
    TIKTAK_PULSE_CALL(streamNew, pa_stream_new_with_proplist);
    TIKTAK_PULSE_CALL(streamConnectPlayback, pa_stream_connect_playback);
    TIKTAK_PULSE_CALL(streamGetState, pa_stream_get_state);
    TIKTAK_PULSE_CALL(streamGetDeviceName, pa_stream_get_device_name);
    TIKTAK_PULSE_CALL(streamWritableSize, pa_stream_writable_size);
    TIKTAK_PULSE_CALL(streamWrite, pa_stream_write);
    TIKTAK_PULSE_CALL(streamDisconnect, pa_stream_disconnect);
    TIKTAK_PULSE_CALL(streamUnref, pa_stream_unref);
    if (!found) {
        // Nothing of it has been called: a library without all of these is let go again.
        dlclose(lib);
        return;
    }
    // Kept loaded: its main loop threads and the server's connections live in it.
    m_loaded = true;
}

#undef TIKTAK_PULSE_CALL

const PulseLibrary *PulseLibrary::get()
{
    // Built once, by the first caller; others wait for it.
    static const PulseLibrary library;
    return library.m_loaded ? &library : nullptr;
}
