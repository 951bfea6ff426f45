#!/bin/bash
# Runs a command against a private PulseAudio server whose only output is a null sink "out"
# (22050 Hz mono, as the voice recording, so what is played can be recorded bit for bit from
# "out.monitor"), and on a private session bus. The servers' state lives in a temporary directory
# and is removed afterwards.
#
# The bus is the command's own, so that clocks started by tests running side by side (or a
# developer's own clock) never take one another for the clock of their session. It offers for
# activation only the services put in $TIKTAK_BUS_SERVICES.
set -euo pipefail

runtime=$(mktemp -d /tmp/tiktak-pulse.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime HOME=$runtime/home PULSE_SERVER=unix:$runtime/pulse.sock
mkdir -p "$HOME"

pa= bus=
cleanup() {
    kill $pa $bus 2>/dev/null || true
    wait $pa $bus 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

# The bus first: the sound server, too, registers a name on the session bus.
. "$(dirname "$0")/private-bus.sh"
start_private_bus "$runtime" || exit 1

pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --system=false \
    --log-target=file:"$runtime/pulse.log" --log-level=warn \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse.sock" \
    -L "module-null-sink sink_name=out rate=22050 channels=1" &
pa=$!
export TIKTAK_PULSE_PID=$pa # so that a test can freeze the server

for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$pa" 2>/dev/null || { echo "with-pulse: the sound server did not start:" >&2; cat "$runtime/pulse.log" >&2; exit 1; }
    sleep 0.1
done
pactl info >/dev/null

"$@"
