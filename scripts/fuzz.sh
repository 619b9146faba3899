#!/usr/bin/env bash
# Runs one fuzz target (level, survival, save, config, dialogue, or "all" for each in turn) for
# the given number of seconds, in a separate clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer. The corpus grows in build-fuzz/corpus/<target> from run to run;
# an input that crashes is kept in build-fuzz/crashes/<target>/ and fails the run.
#
#   scripts/fuzz.sh level 600
#   scripts/fuzz.sh all 60
#
# Inputs may grow to MIRK_FUZZ_MAX_LEN bytes (2 MiB by default), so that files nested hundreds
# of thousands deep, which the seeds include, stay within reach of every mutation.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:?usage: fuzz.sh TARGET SECONDS}"
seconds="${2:?usage: fuzz.sh TARGET SECONDS}"
build="${MIRK_FUZZ_BUILD:-$root/build-fuzz}"
jobs="${MIRK_FUZZ_JOBS:-2}"
max_len="${MIRK_FUZZ_MAX_LEN:-2097152}"
all_targets=(level survival save config dialogue)

if [ "$target" = all ]; then
  for t in "${all_targets[@]}"; do "$0" "$t" "$seconds"; done
  exit 0
fi
target="${target#fuzz_}"
if [[ ! " ${all_targets[*]} " =~ " $target " ]]; then
  echo "Unknown fuzz target '$target'; the targets are: ${all_targets[*]}" >&2
  exit 2
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRK_FUZZ=ON \
    -DMIRK_BUILD_TESTS=OFF -DMIRK_BUILD_BENCH=OFF >/dev/null
fi
nice cmake --build "$build" -j "$jobs" --target "fuzz_$target" >/dev/null

corpus="$build/corpus/$target"
seeds="$build/seeds/$target"
crashes="$build/crashes/$target"
rm -rf "$seeds"
mkdir -p "$corpus" "$seeds" "$crashes"
python3 "$root/fuzz/make_seeds.py" "$target" "$seeds" "$build/$target.dict"

# The targets write files (and sync them) on every input: in memory that costs nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MIRK_FUZZ_SEED_DIR="$seeds"
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

dict=()
if [ -s "$build/$target.dict" ]; then dict=(-dict="$build/$target.dict"); fi

log="$build/fuzz-$target.log"
echo "== fuzz_$target for ${seconds}s =="
status=0
# The game's log goes to standard output; closing it keeps the fuzzer fast.
(cd "$build" && nice "$build/fuzz/fuzz_$target" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=30 \
  -rss_limit_mb=3072 -max_len="$max_len" -close_fd_mask=1 -print_final_stats=1 "${dict[@]}" -artifact_prefix="$crashes/") \
  >"$log" 2>&1 || status=$?

grep -E '^#[0-9]+\s' "$log" | tail -1 || true
grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
echo "corpus: $(find "$corpus" -type f | wc -l) inputs"
if [ "$status" -ne 0 ]; then
  echo "fuzz_$target FAILED (status $status); the input is in $crashes/; the end of the log:" >&2
  tail -60 "$log" >&2
fi
exit "$status"
