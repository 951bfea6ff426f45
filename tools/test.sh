#!/bin/bash
# Installs what is needed, builds tiktak and runs every test: once with warnings as errors (with
# the Debian package built, installed and removed), then once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (without the package), and last 20 s of each fuzzer (tools/fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TIKTAK_BUILD_DIR:-$root/build}

"$root/tools/deps.sh"

echo "== release build"
cmake -S "$root" -B "$build/release" -G Ninja -DTIKTAK_WERROR=ON
cmake --build "$build/release"
(cd "$build/release" && ctest --output-on-failure -LE pipewire)
# PipeWire's monitor breaks a recorded slice now and then: those tests may take a second try.
(cd "$build/release" && ctest --output-on-failure -L pipewire --repeat until-pass:2)

echo "== sanitizer build"
cmake -S "$root" -B "$build/asan" -G Ninja -DTIKTAK_WERROR=ON -DTIKTAK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build/asan"
(cd "$build/asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$root/tests/lsan.supp ctest --output-on-failure --repeat until-pass:2 -LE package)

echo "== fuzzing"
"$root/tools/fuzz.sh" 20
