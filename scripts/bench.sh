#!/usr/bin/env bash
# Installs what is missing, builds in Release (its own build folder, build-release/) and runs the
# performance figures: one line each with the measured value, the reference (measured in the same
# run, a fixed budget, or the frames a count was taken over, as the line says), their ratio, the
# target and whether it holds. The exit status is 0 when every figure holds. The memory figure puts
# the game's window on $DISPLAY, or on an Xvfb display started for the run when none is given.
# Extra arguments go to the benchmark program (for example --benchmark_filter=. runs every
# benchmark, the figures among them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DMIRK_BUILD_TESTS=OFF -DMIRK_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build-release" -j "$(nproc)" --target mirk_bench sounds stage_data logo
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(--benchmark_filter=Figure)

# The memory at the main menu is taken with the game's window on a real X display: the one given,
# or else a virtual one started here for the run.
if [ -z "${DISPLAY:-}" ]; then
  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true' EXIT
  read -r -t 10 -u "$displayfd" number || { echo "bench.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$number"
fi
"$root/build-release/bench/mirk_bench" "${args[@]}"
