#!/usr/bin/env bash
# Configures and builds velnaro into build/ (program: build/app/velnaro).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
