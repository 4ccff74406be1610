#!/usr/bin/env bash
# Sets up the machine, builds Velk with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${VELK_JOBS:-$(nproc)}  # VELK_JOBS caps the parallel jobs on a shared machine
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_SANITIZE=ON
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A test that fails is run once more on its own before the run counts as red:
# the network and window tests wait on wall-clock time, which a fully loaded
# machine can stretch. A second failure is a failure; both are in the log.
ctest --test-dir build/asan --output-on-failure -j "$jobs" --repeat until-pass:2 "$@"
