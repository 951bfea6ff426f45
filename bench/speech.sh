#!/bin/bash
# Speech benchmark against a private null-sink sound server.
# Usage: bench/speech.sh BUILD_DIR [TIMES [IDLE_SECONDS]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: bench/speech.sh BUILD_DIR [TIMES [IDLE_SECONDS]]}
shift
# TIKTAK_SOUND_SERVER=pipewire measures against PipeWire as a desktop runs it instead.
# TIKTAK_RECORD_LATENCY_MS sets the recorder's latency (5 ms unless told): PipeWire's monitor
# drops a chunk now and then at 5 ms, while a longer one adds to the onsets measured.
server=with-pulse.sh
[ "${TIKTAK_SOUND_SERVER:-}" = pipewire ] && server=with-pipewire.sh
exec "$here/../tests/$server" "$build/bench/bench_speech" "$@"
