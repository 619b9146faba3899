#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game from the staged run folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target mirkhallow sounds stage_data logo
cd "$root/build/run"
exec ./mirkhallow
