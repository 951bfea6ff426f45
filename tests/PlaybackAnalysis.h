// What became of each requested piece in a recording of the sound server's output.
#pragma once

#include "SliceMatcher.h"
#include "TimedPlayer.h"

#include <vector>

class SinkRecorder;
class WaveFile;

struct PieceOutcome
{
    bool found = false;
    bool exact = false;       // every frame inside the edge ramps as in the recording (compared
                              // correlated: every audible 10 ms of it alike)
    bool tailPlayed = false;  // a piece cut short by the next request still sounded its tail
    qint64 onset = -1;        // the recorded frame where it began
    qint64 end = -1;          // and the frame after its last that was meant to sound
    double latencyMs = 0;     // request to first frame at the sink
    bool joined = false;      // follows the piece before back to back, and joinMs says how well
    double joinMs = 0;        // onset distance to the piece before minus request distance
    double afterWaitMs = 0;   // onset distance to the piece before minus that piece's wait: where
                              // the piece began against where the speech's timing puts it
};

// Frames within 5 ms of a slice edge may be faded by the player and are not compared; a piece
// that the next one replaces is compared up to 10 ms before the cut. Compared as the test sound
// server allows: sample for sample, or by correlation where it resamples.
std::vector<PieceOutcome> analysePlayback(const WaveFile &voice, const SinkRecorder &recorder,
                                          const std::vector<TimedRequest> &requests,
                                          SliceMatcher::Compare how = SliceMatcher::forTestServer());

// The loudest of the recorded frames [from, to) (to the end of the recording at most).
int loudestPlayed(const SinkRecorder &recorder, qint64 from, qint64 to);
