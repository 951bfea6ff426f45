#!/bin/bash
# Speech benchmark against a private null-sink sound server.
# Usage: bench/speech.sh BUILD_DIR [TIMES [IDLE_SECONDS]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: bench/speech.sh BUILD_DIR [TIMES [IDLE_SECONDS]]}
shift
exec "$here/../tests/with-pulse.sh" "$build/bench/bench_speech" "$@"
