#!/bin/bash
# Speech benchmark against a private null-sink sound server.
# Usage: bench/speech.sh BUILD_DIR [TIMES [IDLE_SECONDS]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: bench/speech.sh BUILD_DIR [TIMES [IDLE_SECONDS]]}
shift
# TIKTAK_SOUND_SERVER=pipewire measures against PipeWire as a desktop runs it instead.
server=with-pulse.sh
[ "${TIKTAK_SOUND_SERVER:-}" = pipewire ] && server=with-pipewire.sh
exec "$here/../tests/$server" "$build/bench/bench_speech" "$@"
