#!/usr/bin/env bash
# The velk executable's command line: help, a bad flag, no display, and a
# headless run of 600 frames.
# Usage: velk_cli_test.sh <path to velk>
set -uo pipefail
velk=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
failures=0
check() {  # check <what> <condition...>
  local what=$1; shift
  if ! "$@"; then echo "FAIL: $what"; echo "--- output:"; cat "$out"; failures=$((failures + 1)); fi
}

"$velk" --help >"$out" 2>&1; rc=$?
check "--help exits 0" test $rc -eq 0
check "--help shows the usage" grep -q -- "--headless" "$out"

"$velk" --bogus >"$out" 2>&1; rc=$?
check "a bad flag exits 2" test $rc -eq 2
check "a bad flag names itself and shows the usage" grep -q -- "--bogus" "$out"
check "a bad flag shows the usage" grep -q -- "--frames" "$out"
"$velk" --frames x >"$out" 2>&1; rc=$?
check "a bad frame count exits 2" test $rc -eq 2

env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$velk" --frames 1 >"$out" 2>&1; rc=$?
check "no display exits 1" test $rc -eq 1
check "no display says so" grep -q "cannot open the game window" "$out"

"$velk" --headless --frames 600 >"$out" 2>&1; rc=$?
check "a headless run of 600 frames exits 0" test $rc -eq 0

((failures == 0)) && echo "velk command line: all checks passed"
exit $((failures > 0))
