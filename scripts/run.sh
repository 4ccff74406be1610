#!/usr/bin/env bash
# Sets up the machine, builds Velk optimised and plays seeded games between
# two computer players headless, printing each game and the totals. Arguments
# go to the match runner (see `--help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/release/src/tools/ai_match "$@"
