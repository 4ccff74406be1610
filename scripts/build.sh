#!/usr/bin/env bash
# Sets up the machine and makes an optimised build in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)"
