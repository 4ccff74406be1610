#!/usr/bin/env bash
# Sets up the machine, builds Velk optimised and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/release/src/app/velk "$@"
