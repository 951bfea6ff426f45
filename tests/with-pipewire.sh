#!/bin/bash
# Runs a command against a private PipeWire, as Debian 12's desktops run it (pipewire, the
# wireplumber session manager and pipewire-pulse, which libpulse clients such as ours talk to),
# on a private session bus. Its only output is a null sink "out" at the graph's usual 48 kHz,
# stereo, as a desktop's sound card: a 22050 Hz mono stream is resampled on its way there and
# back to a recorder of "out.monitor", so tests compare what they record by correlation, not
# sample for sample. The servers' state lives in a temporary directory and is removed afterwards.
#
# Tests are told which server they run against by TIKTAK_SOUND_SERVER=pipewire. TIKTAK_PULSE_PID
# is pipewire-pulse: the process that answers a libpulse client, so freezing it is what a frozen
# desktop sound server means to the program (its calls to the server go unanswered); freezing
# pipewire alone would only stop the sound, with the pulse server still answering from what it
# knows. TIKTAK_PIPEWIRE_PID is pipewire itself, for a test that wants the graph to stall.
set -euo pipefail

runtime=$(mktemp -d /tmp/tiktak-pipewire.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime HOME=$runtime/home PULSE_SERVER=unix:$runtime/pulse/native
export TIKTAK_SOUND_SERVER=pipewire
mkdir -p "$HOME"
# Keep the servers from the user's or the system's own settings folders.
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR

pids=()
cleanup() {
    # The pulse server and the session manager first: each of them is a client of pipewire.
    local p
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill -CONT "$p" 2>/dev/null || true # a test may have left it frozen
        kill "$p" 2>/dev/null || true
    done
    for p in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$p" 2>/dev/null || break
            sleep 0.05
        done
        kill -9 "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$runtime"
}
trap cleanup EXIT

fail() {
    echo "with-pipewire: $1" >&2
    for log in "$runtime"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log"):" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# The bus first: wireplumber and pipewire-pulse register names on it.
. "$(dirname "$0")/private-bus.sh"
started=0
start_private_bus "$runtime" || started=1
pids+=("$bus")
[ "$started" -eq 0 ] || fail "no session bus"

# The graph's clock as a desktop has it. 48 kHz is PipeWire's own default too: said here so that
# the tests do not quietly change should that default ever differ.
mkdir -p "$HOME/.config/pipewire/pipewire.conf.d"
cat >"$HOME/.config/pipewire/pipewire.conf.d/50-tiktak-tests.conf" <<END
context.properties = {
    default.clock.rate = 48000
    default.clock.allowed-rates = [ 48000 ]
}
END

pipewire </dev/null >"$runtime/pipewire.log" 2>&1 &
pw=$!
pids+=("$pw")
export TIKTAK_PIPEWIRE_PID=$pw
for _ in $(seq 100); do
    [ -S "$runtime/pipewire-0" ] && break
    kill -0 "$pw" 2>/dev/null || fail "pipewire did not start"
    sleep 0.05
done
[ -S "$runtime/pipewire-0" ] || fail "pipewire did not open its socket"
wireplumber </dev/null >"$runtime/wireplumber.log" 2>&1 &
pids+=("$!")
pipewire-pulse </dev/null >"$runtime/pipewire-pulse.log" 2>&1 &
pp=$!
pids+=("$pp")
export TIKTAK_PULSE_PID=$pp # so that a test can freeze the server

for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$pp" 2>/dev/null || fail "pipewire-pulse did not start"
    sleep 0.1
done
pactl info >/dev/null 2>&1 || fail "pipewire-pulse does not answer"
pactl load-module module-null-sink sink_name=out rate=48000 channels=2 >/dev/null || fail "no null sink"
# The session manager picks the default output; this one is the only one, but say so.
for _ in $(seq 100); do
    pactl set-default-sink out 2>/dev/null && [ "$(pactl get-default-sink 2>/dev/null)" = out ] && break
    sleep 0.05
done
[ "$(pactl get-default-sink)" = out ] || fail "the null sink did not become the default output"

"$@"
