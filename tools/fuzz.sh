#!/bin/bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for SECONDS (default 60) on a
# copy of its corpus in fuzz/corpus/, all at once. Exits non-zero when a target found a crash, a
# leak or a hang; the input that did it is left in build/fuzz/runs/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TIKTAK_BUILD_DIR:-$root/build}/fuzz
seconds=${1:-60}
targets=(fuzz_inifile fuzz_datetext fuzz_alarmfile fuzz_statefile)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTIKTAK_FUZZ=ON -DTIKTAK_WERROR=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target "${targets[@]}"

# The targets write their files many times a second: a memory file system when there is one.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm

run() {
    local target=$1 dir=$build/runs/$1
    rm -rf "$dir" && mkdir -p "$dir/corpus"
    cp "$root/fuzz/corpus/$target/"* "$dir/corpus/"
    (cd "$dir" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        LSAN_OPTIONS=suppressions=$root/tests/lsan.supp QT_QPA_PLATFORM=offscreen \
        "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -detect_leaks=1 -print_final_stats=1 \
        corpus >log 2>&1)
}

failed=0
pids=()
for target in "${targets[@]}"; do
    run "$target" & pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

for target in "${targets[@]}"; do
    log=$build/runs/$target/log
    echo "== $target: $(grep -E '^#[0-9]+' "$log" | tail -1)"
    grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Test unit written' "$log" || true
done
[ "$failed" -eq 0 ] || { echo "fuzzing found a fault: see $build/runs/*/log"; exit 1; }
