#!/bin/bash
# Installs what is needed, builds tiktak and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TIKTAK_BUILD_DIR:-$root/build}/release

"$root/tools/deps.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build"
exec "$build/tiktak" "$@"
