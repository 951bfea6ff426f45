// A libpulse.so.0 that has only the first of the calls the voice's stream makes, and must never be
// called: with it found first, the voice has to take the library as missing and stay silent.
#include <cstdlib>

extern "C" void *pa_threaded_mainloop_new()
{
    std::abort();
}
