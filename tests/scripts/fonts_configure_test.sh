#!/usr/bin/env bash
# Configures a small project around cmake/fonts.cmake: with an empty font
# cache the configure step stops and names the set-up; with the faces in the
# cache the build copies all five into the resources' assets/fonts/.
# Usage: fonts_configure_test.sh <source dir> <noto dir>
set -uo pipefail
src=$(cd "$1" && pwd)
noto=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/project" "$work/cache"
cat >"$work/project/CMakeLists.txt" <<CM
cmake_minimum_required(VERSION 3.25)
project(fonts_check NONE)
set(VELK_RES_ROOT "\${CMAKE_BINARY_DIR}/res")
add_custom_target(velk_res ALL)
include("$src/cmake/fonts.cmake")
CM

failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

VELK_FONT_CACHE="$work/cache" cmake -S "$work/project" -B "$work/empty" >"$work/out" 2>&1 &&
  fail "configure with an empty font cache succeeds"
grep -q "LilitaOne-Regular.ttf is missing" "$work/out" || fail "the missing font is not named"
grep -q "run scripts/setup.sh" "$work/out" || fail "the set-up is not named"

echo face >"$work/cache/LilitaOne-Regular.ttf"
echo face >"$work/cache/Baloo2.ttf"
VELK_FONT_CACHE="$work/cache" cmake -S "$work/project" -B "$work/full" -DVELK_NOTO_DIR="$noto" >"$work/out" 2>&1 ||
  { fail "configure with a filled font cache fails"; cat "$work/out"; }
cmake --build "$work/full" >"$work/out" 2>&1 || { fail "copying the fonts fails"; cat "$work/out"; }
for f in LilitaOne-Regular.ttf Baloo2.ttf NotoSans.ttf NotoSansArabic.ttf NotoSansDevanagari.ttf; do
  [[ -s "$work/full/res/assets/fonts/$f" ]] || fail "$f is not in assets/fonts/"
done
cmp -s "$noto/NotoSansArabic-Bold.ttf" "$work/full/res/assets/fonts/NotoSansArabic.ttf" ||
  fail "NotoSansArabic.ttf is not the Bold face"

((failures == 0)) && echo "fonts configure: all checks passed"
exit $((failures > 0))
