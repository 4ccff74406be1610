#!/usr/bin/env bash
# Builds optimised and runs every benchmark in bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
for b in build/release/bench/*_bench; do
  [[ -f "$b" && -x "$b" ]] && "$b" "$@"
done
