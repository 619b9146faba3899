#!/usr/bin/env bash
# Installs what building and playing need (not the test tools), builds the game, and starts it from
# the staged run folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh" play
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRK_BUILD_TESTS=OFF -DMIRK_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target mirkhallow sounds stage_data logo
cd "$root/build/run"
exec ./mirkhallow
