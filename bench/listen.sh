#!/bin/bash
# The listening bench: every spoken time rendered as the clock says it and heard by Whisper small
# and Whisper base (bench/listen.py says what it reports). Makes its own virtual environment with
# its own packages (bench/listener-requirements.txt; torch alone is a few GB), and loads the
# models by name from Hugging Face on first use.
#
#   bench/listen.sh [--sample N] [NAME=]VOICE.wav ...      (bench/listen.py --help for the rest)
#
# The full 1,440 times of one voice take about 20 minutes on 2 cores (taskset -c 0,1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TIKTAK_BUILD_DIR:-$root/build}
venv=$build/listener-venv

need=""
for p in python3-venv pulseaudio pulseaudio-utils sox; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need="$need $p"
done
if [ -n "$need" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    # shellcheck disable=SC2086
    $sudo apt-get install -y --no-install-recommends $need
fi
if [ ! -x "$venv/bin/python" ]; then
    /usr/bin/python3 -m venv "$venv"
fi
"$venv/bin/pip" install -q -r "$root/bench/listener-requirements.txt"

if [ ! -f "$build/release/build.ninja" ]; then
    "$root/tools/deps.sh"
    cmake -S "$root" -B "$build/release" -G Ninja
fi
cmake --build "$build/release" --target speak_times tiktak-say >/dev/null
exec "$venv/bin/python" "$root/bench/listen.py" --build "$build/release" "$@"
