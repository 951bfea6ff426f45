// The libpulse calls the voice's stream makes, looked up in the library when it is first needed.
#pragma once

#include <pulse/pulseaudio.h>

// libpulse is not linked: loading it and the libraries it brings (libsndfile with its codecs)
// would hold up the start of the program. The audio thread opens it when it first connects a
// stream, and it stays loaded until the program ends.
class PulseLibrary
{
public:
    // The library's calls, loaded once on the first call from whichever thread comes first;
    // nullptr when libpulse or any of the calls below is missing.
    static const PulseLibrary *get();

    decltype(&pa_threaded_mainloop_new) loopNew = nullptr;
    decltype(&pa_threaded_mainloop_set_name) loopSetName = nullptr;
    decltype(&pa_threaded_mainloop_get_api) loopGetApi = nullptr;
    decltype(&pa_threaded_mainloop_start) loopStart = nullptr;
    decltype(&pa_threaded_mainloop_lock) loopLock = nullptr;
    decltype(&pa_threaded_mainloop_unlock) loopUnlock = nullptr;
    decltype(&pa_threaded_mainloop_stop) loopStop = nullptr;
    decltype(&pa_threaded_mainloop_free) loopFree = nullptr;

    decltype(&pa_proplist_new) proplistNew = nullptr;
    decltype(&pa_proplist_sets) proplistSets = nullptr;
    decltype(&pa_proplist_free) proplistFree = nullptr;

    decltype(&pa_context_new_with_proplist) contextNew = nullptr;
    decltype(&pa_context_connect) contextConnect = nullptr;
    decltype(&pa_context_get_state) contextGetState = nullptr;
    decltype(&pa_context_get_server_info) contextGetServerInfo = nullptr;
    decltype(&pa_context_set_subscribe_callback) contextSetSubscribeCallback = nullptr;
    decltype(&pa_context_subscribe) contextSubscribe = nullptr;
    decltype(&pa_context_disconnect) contextDisconnect = nullptr;
    decltype(&pa_context_unref) contextUnref = nullptr;
    decltype(&pa_operation_unref) operationUnref = nullptr;

    decltype(&pa_stream_new_with_proplist) streamNew = nullptr;
    decltype(&pa_stream_connect_playback) streamConnectPlayback = nullptr;
    decltype(&pa_stream_get_state) streamGetState = nullptr;
    decltype(&pa_stream_get_device_name) streamGetDeviceName = nullptr;
    decltype(&pa_stream_writable_size) streamWritableSize = nullptr;
    decltype(&pa_stream_write) streamWrite = nullptr;
    decltype(&pa_stream_disconnect) streamDisconnect = nullptr;
    decltype(&pa_stream_unref) streamUnref = nullptr;

    PulseLibrary(const PulseLibrary &) = delete;
    PulseLibrary &operator=(const PulseLibrary &) = delete;

private:
    PulseLibrary();

    bool m_loaded = false;
};
