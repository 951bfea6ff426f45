#!/bin/bash
# One start-announce-exit cycle of the real clock under valgrind memcheck: started on an X server
# (Xvfb; MEMCHECK_PLATFORM=offscreen for Qt's offscreen platform instead) against the private test
# sound server and session bus (tests/with-pulse.sh), with the wall clock set by faketime to
# 12:00:00 so that the scheduler's first tick, 10 s after start (slowed by valgrind, but well within
# the minute), falls in a mark minute and says the time; ended by SIGTERM once the speech has been
# heard and has ended. Leaks that belong to the libraries are suppressed by tools/memcheck.supp
# (each entry says why). Fails when any memory error is found, when anything is definitely or
# indirectly lost after the suppressions, or when no speech was heard. The full log stays in the
# folder printed at the end.
# Usage: tools/memcheck.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: tools/memcheck.sh BUILD_DIR}" && pwd)
# The test sound server, and with it a private session bus as on a desktop (without one, libdbus
# forks a helper to look for one, and the forked copy of the clock would be reported too).
if [ "${TIKTAK_MEMCHECK_INSIDE:-}" != 1 ]; then
    TIKTAK_MEMCHECK_INSIDE=1 exec "$root/tests/with-pulse.sh" "$0" "$@"
fi

out=$(mktemp -d /tmp/tiktak-memcheck.XXXXXX)
config=$out/config
mkdir -p "$config"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

if [ "${MEMCHECK_PLATFORM:-xcb}" = offscreen ]; then
    export QT_QPA_PLATFORM=offscreen
else
    # Xvfb writes the free display number it took.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$out/display") QT_QPA_PLATFORM=xcb
fi

# What reaches the sink, to know when the clock has spoken.
parec -d out.monitor --raw --format=s16le --rate=22050 --channels=1 --latency-msec=5 >"$out/heard.raw" &
pids+=($!)
# Seconds of speech heard so far (samples louder than 1000).
heard() {
    /usr/bin/python3 -c 'import sys, numpy as np
a = np.fromfile(sys.argv[1], dtype="<i2")
print("%.2f" % (np.count_nonzero(np.abs(a.astype(np.int32)) > 1000) / 22050))' "$out/heard.raw"
}

XDG_CONFIG_HOME=$config XDG_STATE_HOME=$config/state TEMP=$config \
LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 FAKETIME="@2026-06-15 12:00:00" \
FAKETIME_DONT_FAKE_MONOTONIC=1 \
    valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --num-callers=40 --gen-suppressions=all --fullpath-after= \
    --suppressions="$root/tools/memcheck.supp" --log-file="$out/memcheck.%p.log" \
    "$build/tiktak" &
clock=$!
pids+=($clock)

# Wait for the speech (the scheduler ticks 10 s after the start, slowed by valgrind), then for
# it to end: the amount heard stops growing.
spoken=0 last=0 still=0
for _ in $(seq 120); do
    sleep 1
    kill -0 "$clock" 2>/dev/null || break
    now=$(heard)
    if [ "$now" != 0.00 ]; then
        spoken=1
        if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
        [ "$still" -ge 3 ] && break
    fi
    last=$now
done
kill -TERM "$clock" 2>/dev/null || true
code=0
wait "$clock" || code=$?

echo "speech heard: $(heard) s; exit code $code"
log=$(ls "$out"/memcheck.*.log)
[ "$(echo "$log" | wc -l)" = 1 ] || { echo "memcheck: more than one process was checked: $log" >&2; exit 1; }
sed -n '/HEAP SUMMARY/,$p' "$log" | sed 's/^==[0-9]*== //' | grep -E 'in use at exit|definitely|indirectly|possibly|still reachable|suppressed|ERROR SUMMARY'
left=$(grep -c "lost in loss record" "$log" || true)
ours=$(grep -A40 "lost in loss record" "$log" | grep -c "($root/" || true)
echo "loss records left after the suppressions: $left; frames of the program's own sources in them: $ours"
echo "log: $log"

failed=0
[ "$spoken" = 1 ] || { echo "memcheck: the clock did not speak" >&2; failed=1; }
[ "$code" = 0 ] || { echo "memcheck: the clock ended with $code" >&2; failed=1; }
grep -qE 'definitely lost: 0 bytes|no leaks are possible' "$log" || { echo "memcheck: memory definitely lost" >&2; failed=1; }
grep -qE 'indirectly lost: 0 bytes|no leaks are possible' "$log" || { echo "memcheck: memory indirectly lost" >&2; failed=1; }
grep -q 'ERROR SUMMARY: 0 errors' "$log" || { echo "memcheck: memory errors (see the log)" >&2; failed=1; }
exit $failed
