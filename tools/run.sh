#!/bin/bash
# Installs what building and running the clock needs, builds the clock and tiktak-say (nothing
# of the tests) and starts the clock; arguments go to it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TIKTAK_BUILD_DIR:-$root/build}/release

"$root/tools/deps.sh" run
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target tiktak tiktak-say
exec "$build/tiktak" "$@"
