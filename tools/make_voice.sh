#!/bin/sh
# Rebuilds resources/voice.wav and tests/data/voice_refs/ from a Russian voice: Festival's
# msu_ru_nsh_clunits unless told otherwise (tools/make_voice.py --help names the others). The
# result is committed: CI never runs a synthesizer. The same inputs give the same bytes on every
# run. resources/voice.md says where the voice comes from and how well it is understood.
#
#   tools/make_voice.sh [--voice VOICE]  # then: /usr/bin/python3 tests/voice_check.py \
#                                        #   resources/voice.wav tests/data/voice_refs
#                                        # and bench/listen.sh resources/voice.wav
set -eu
cd "$(dirname "$0")/.."

packages="festival festvox-ru espeak-ng sox python3-numpy"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
        missing="$missing $p"
done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    # shellcheck disable=SC2086
    $sudo apt-get install -y --no-install-recommends $missing || {
        $sudo apt-get update
        # shellcheck disable=SC2086
        $sudo apt-get install -y --no-install-recommends $missing
    }
fi

mkdir -p resources tests/data/voice_refs
rm -f tests/data/voice_refs/*.wav
# Debian's python3 (with python3-numpy), not whatever python3 is first on PATH
/usr/bin/python3 tools/make_voice.py "$@" resources/voice.wav tests/data/voice_refs
