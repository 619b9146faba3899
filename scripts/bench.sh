#!/usr/bin/env bash
# Installs what is missing, builds in Release (its own build folder, build-release/) and runs the
# performance figures: one line each with the measured value, the reference (measured in the same
# run, a fixed budget, or the frames a count was taken over, as the line says), their ratio, the
# target and whether it holds. The exit status is 0 when every figure holds.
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
exec "$root/build-release/bench/mirk_bench" "${args[@]}"
