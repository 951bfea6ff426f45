#!/bin/bash
# Runs a simulated week of the clock (every announcement switch on, alarms of each kind; the
# scheduler, the alarm checks and the face driven as their timers would) under valgrind's massif,
# and reports the heap at the start of the week and at the end of each day. Fails when the heap
# grows after the first day by more than ALLOWED bytes (default 1024): what the first
# announcement and the first reminder set up stays, nothing may pile up day after day.
# Usage: tools/memory_week.sh BUILD_DIR [ALLOWED]
set -euo pipefail
build=${1:?usage: tools/memory_week.sh BUILD_DIR [ALLOWED]}
allowed=${2:-1024}
driver=$build/bench/memory_week
[ -x "$driver" ] || { echo "memory_week: build $driver first (cmake --build $build --target memory_week)" >&2; exit 2; }

out=$(mktemp -d /tmp/tiktak-memory.XXXXXX)
trap 'rm -rf "$out"' EXIT
start=$(date +%s)
valgrind --tool=massif --massif-out-file="$out/whole.massif" --log-file="$out/valgrind.log" \
    "$driver" "$out" | tee "$out/driver.log"
echo "(under massif in $(( $(date +%s) - start )) s)"

# A snapshot's useful heap and the allocator's overhead on it.
heap() { sed -n 's/^mem_heap_B=//p' "$out/day$1.massif"; }
extra() { sed -n 's/^mem_heap_extra_B=//p' "$out/day$1.massif"; }
for day in 0 1 2 3 4 5 6 7; do
    [ -s "$out/day$day.massif" ] || { echo "memory_week: no snapshot for day $day (see $out/valgrind.log)" >&2; cat "$out/valgrind.log" >&2; exit 1; }
done
printf '%-22s %12s %12s\n' "" "heap (B)" "overhead (B)"
printf '%-22s %12s %12s\n' "start of the week" "$(heap 0)" "$(extra 0)"
for day in 1 2 3 4 5 6 7; do
    printf '%-22s %12s %12s\n' "end of day $day" "$(heap $day)" "$(extra $day)"
done
peak=$(sed -n 's/^mem_heap_B=//p' "$out/whole.massif" | sort -n | tail -1)
echo "peak heap over the run: $peak B"
growth=$(( $(heap 7) - $(heap 1) ))
echo "end of the week minus end of the first day: $growth B (start to end: $(( $(heap 7) - $(heap 0) )) B)"
if [ "$growth" -gt "$allowed" ]; then
    echo "memory_week: the heap grew by $growth B over six simulated days (more than $allowed B)" >&2
    exit 1
fi
