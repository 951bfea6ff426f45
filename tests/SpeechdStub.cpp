// A libspeechd.so.2 that has only the first of the calls the clock makes, and must never be called:
// with it found first, the clock has to take the library as missing and speak with its own voice.
#include <cstdlib>

extern "C" void *spd_open2()
{
    std::abort();
}
