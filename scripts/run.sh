#!/usr/bin/env bash
# Sets up the machine, builds Velk optimised and starts the game in a window.
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY is set) it says so
# and plays seeded games between two computer players headless instead,
# printing each game and the totals. Arguments go to the game (see
# `build/release/src/app/velk --help`), or without a display to the match
# runner (see `--help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec build/release/src/app/velk "$@"
fi
echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset); playing computer games headless instead" >&2
exec build/release/src/tools/ai_match "$@"
