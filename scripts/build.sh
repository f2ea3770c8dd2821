#!/usr/bin/env bash
# Configures and builds velnaro into build/ (program: build/app/velnaro).
# Usage: scripts/build.sh [TARGET...]   (no target: everything, tests and benchmark too)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build build -j"$(nproc)" "${targets[@]}"
