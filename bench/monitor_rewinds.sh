#!/bin/bash
# Speech recorded as a desktop recorder records it, on a sound server that rewinds.
# Usage: bench/monitor_rewinds.sh BUILD_DIR [TIMES [SECONDS_APART [SINKS]]]
#
# A private PulseAudio with a 44.1 kHz stereo null sink "out" (the default) beside a pipe sink
# "card" of the same format, which renders at its own pace and never rewinds (what it is given is
# what a sound card would be given, read from its FIFO), and module-always-sink. The real clock
# (offscreen) is asked over its bus to say 18:00 TIMES times (10), SECONDS_APART (15) apart, so
# that its stream is let go and connected anew between them, with `parec` at its default latency on
# out.monitor. Then the same on "card", recording its FIFO and its monitor. Each utterance of each
# recording is set against the clock's own rendering of "18:00" (bench/speak_times): how many of
# its loud 10 ms windows do not match it at one lag. The server's log (debug, with times) stays in
# the work folder with the recordings, for its underruns and rewinds. About 2 * TIMES * SECONDS_APART s.
# SINKS "null" records only the first way, and fails unless every utterance is whole (the system
# test system_rewinds: 4 requests, 12 s apart, on one stream, about 55 s).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: bench/monitor_rewinds.sh BUILD_DIR [TIMES [SECONDS_APART [SINKS]]]}" && pwd)
times=${2:-10}
apart=${3:-15}
sinks=${4:-null pipe}
work=$(mktemp -d /tmp/tiktak-rewinds.XXXXXX)
"$build/bench/speak_times" "$here/../resources/voice.wav" "$work" 18:00 >/dev/null

run() { # NAME SINK
    local name=$1 sink=$2 rt pa rec clk cat bus
    rt=$work/$name
    mkdir -p "$rt/home" "$rt/config/tiktak" "$rt/state"
    chmod 700 "$rt"
    (
        export XDG_RUNTIME_DIR=$rt HOME=$rt/home PULSE_SERVER=unix:$rt/pulse.sock
        export XDG_CONFIG_HOME=$rt/config XDG_STATE_HOME=$rt/state QT_QPA_PLATFORM=offscreen
        printf '[Check_alarm]\n15_=0\n30_=0\n1_=0\n' >"$XDG_CONFIG_HOME/tiktak/lum_Clock.INI"
        . "$here/../tests/private-bus.sh"
        start_private_bus "$rt"
        mkfifo "$rt/card.fifo"
        cat "$rt/card.fifo" >"$rt/card.raw" &
        cat=$!
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --system=false \
            --log-target=file:"$rt/pulse.log" --log-level=debug --log-time=1 \
            -L "module-native-protocol-unix auth-anonymous=1 socket=$rt/pulse.sock" \
            -L "module-null-sink sink_name=out rate=44100 channels=2" \
            -L "module-pipe-sink sink_name=card file=$rt/card.fifo format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes" \
            -L "module-always-sink" &
        pa=$!
        until pactl info >/dev/null 2>&1; do sleep 0.1; done
        pactl set-default-sink "$sink"
        parec -d "$sink.monitor" --format=s16le --rate=44100 --channels=2 >"$rt/monitor.raw" &
        rec=$!
        sleep 2
        "$build/tiktak" >"$rt/clock.log" 2>&1 &
        clk=$!
        sleep 4
        for _ in $(seq "$times"); do
            gdbus call --session --dest io.github.tiktak_clock.tiktak --object-path /io/github/tiktak_clock/tiktak \
                --method org.freedesktop.Application.ActivateAction say-time "[<'18:00'>]" "{}" >/dev/null
            sleep "$apart"
        done
        kill "$clk"; wait "$clk" || true
        sleep 1
        kill "$rec" "$pa"; wait "$rec" "$pa" || true
        kill "$cat" "$bus" 2>/dev/null || true
    )
}
recordings=()
for name in $sinks; do
    case $name in
    null) run null out; recordings+=("null sink, its monitor=$work/null/monitor.raw") ;;
    pipe) run pipe card; recordings+=("pipe sink, its monitor=$work/pipe/monitor.raw" "pipe sink, its FIFO=$work/pipe/card.raw") ;;
    esac
done
strict=()
[ "$sinks" = null ] && strict=(--strict "$times")
status=0
/usr/bin/python3 "$here/monitor_rewinds.py" "${strict[@]}" "$work/18-00.wav" "${recordings[@]}" || status=$?
for name in $sinks; do
    echo "$name: $(grep -c 'Created input' "$work/$name/pulse.log") streams, $(grep -c 'Implicit underrun' "$work/$name/pulse.log") underruns, $(grep -c 'Requested to rewind' "$work/$name/pulse.log") rewinds requested"
done
echo "recordings and the servers' logs: $work"
if [ "$status" = 0 ] && [ ${#strict[@]} -gt 0 ]; then rm -rf "$work"; fi
exit "$status"
