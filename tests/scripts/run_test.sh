#!/usr/bin/env bash
# Runs scripts/run.sh in a copy of the tree whose build step and programs are
# stand-ins: with a display it starts the game, without one it says so and
# plays the headless computer games; arguments reach the program started.
# Usage: run_test.sh <path to run.sh>
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/build/release/src/app" "$work/build/release/src/tools"
cp "$1" "$work/scripts/run.sh"
echo 'echo built >>"$(dirname "$0")/../calls"' >"$work/scripts/build.sh"
for prog in app/velk tools/ai_match; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "${prog#*/}" "$work" >"$work/build/release/src/$prog"
  chmod +x "$work/build/release/src/$prog"
done

failures=0
check() {  # check <what> <condition...>
  local what=$1; shift
  if ! "$@"; then
    echo "FAIL: $what"; echo "--- output:"; cat "$work/out"; echo "--- calls:"; cat "$work/calls"
    failures=$((failures + 1))
  fi
}
run() { rm -f "$work/calls"; env -u DISPLAY -u WAYLAND_DISPLAY "$@" bash "$work/scripts/run.sh" --games 2 >"$work/out" 2>&1; }

run DISPLAY=:7; rc=$?
check "with DISPLAY it succeeds" test $rc -eq 0
check "with DISPLAY it builds, then starts the game" test "$(cat "$work/calls")" = "$(printf 'built\nvelk --games 2')"
run WAYLAND_DISPLAY=wayland-0; rc=$?
check "with WAYLAND_DISPLAY it starts the game" test "$(tail -1 "$work/calls")" = "velk --games 2"
run; rc=$?
check "without a display it succeeds" test $rc -eq 0
check "without a display it says so" grep -q "no display" "$work/out"
check "without a display it plays computer games" test "$(cat "$work/calls")" = "$(printf 'built\nai_match --games 2')"

((failures == 0)) && echo "run script: all checks passed"
exit $((failures > 0))
