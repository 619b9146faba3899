#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: a normal build, then
# one under AddressSanitizer and UndefinedBehaviorSanitizer (a sanitizer report fails the run).
# Last, every fuzz target runs for a minute.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
bash "$root/scripts/install-deps.sh"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

echo "== Normal build =="
# The tests and benchmarks are asked for by name: play.sh may have left them off in build/.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRK_BUILD_TESTS=ON -DMIRK_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build" -j "$jobs"
(cd "$root/build" && ctest -j "$jobs" --output-on-failure --timeout 600)

echo "== Sanitized build =="
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DMIRK_SANITIZE=ON -DMIRK_BUILD_TESTS=ON -DMIRK_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
# The real-window scenarios ran against the normal build; under the sanitizers they would only
# measure how slow the instrumented game is against their waits.
(cd "$root/build-asan" && ctest -j "$jobs" --output-on-failure --timeout 900 -LE e2e)

echo "== Fuzz smoke =="
# A minute per file the game reads, in a clang build of its own; a crash fails the run.
MIRK_FUZZ_JOBS="$jobs" "$root/scripts/fuzz.sh" all 60
