#!/usr/bin/env bash
# Fetches the pinned font packages of scripts/fonts/package-lock.json from the
# npm registry with `npm pack` (nothing is installed, no package script runs),
# checks each tarball against the lock's integrity and unpacks the faces the
# build copies into its resources. The cache lies outside the tree:
# $VELK_FONT_CACHE, else $XDG_CACHE_HOME/velk/fonts, else ~/.cache/velk/fonts.
# A cache that already holds the locked versions is left as it is.
set -euo pipefail

here=${BASH_SOURCE[0]%/*}
[[ "$here" == "${BASH_SOURCE[0]}" ]] && here=.
lock="$here/fonts/package-lock.json"
if [[ -n "${VELK_FONT_CACHE:-}" ]]; then
  cache=$VELK_FONT_CACHE
elif [[ -n "${XDG_CACHE_HOME:-}" ]]; then
  cache=$XDG_CACHE_HOME/velk/fonts
else
  cache=${HOME:?set HOME or VELK_FONT_CACHE}/.cache/velk/fonts
fi

# package -> (file in the tarball, name in the cache)
packages=("@expo-google-fonts/lilita-one" "@expo-google-fonts/baloo-2")
declare -A member=(
  ["@expo-google-fonts/lilita-one"]="package/400Regular/LilitaOne_400Regular.ttf"
  ["@expo-google-fonts/baloo-2"]="package/700Bold/Baloo2_700Bold.ttf"
)
declare -A target=(
  ["@expo-google-fonts/lilita-one"]="LilitaOne-Regular.ttf"
  ["@expo-google-fonts/baloo-2"]="Baloo2.ttf"
)

# Versions and integrities from the lock, read with the shell alone.
declare -A version=() integrity=()
current=""
while IFS= read -r line; do
  if [[ $line =~ \"node_modules/(@[^\"]+)\":\ \{ ]]; then
    current=${BASH_REMATCH[1]}
  elif [[ -n $current && $line =~ \"version\":\ \"([^\"]+)\" ]]; then
    version[$current]=${BASH_REMATCH[1]}
  elif [[ -n $current && $line =~ \"integrity\":\ \"sha512-([^\"]+)\" ]]; then
    integrity[$current]=${BASH_REMATCH[1]}
  fi
done <"$lock"

for pkg in "${packages[@]}"; do
  [[ -n "${version[$pkg]:-}" && -n "${integrity[$pkg]:-}" ]] ||
    { echo "fonts: $pkg is not pinned in $lock" >&2; exit 1; }
done

# The cache keeps a copy of the lock it was filled from.
present=yes
for pkg in "${packages[@]}"; do [[ -f "$cache/${target[$pkg]}" ]] || present=no; done
if [[ $present == yes && -f "$cache/fonts.lock" && "$(<"$cache/fonts.lock")" == "$(<"$lock")" ]]; then
  echo "fonts: pinned fonts present in $cache"
  exit 0
fi

command -v npm >/dev/null || { echo "fonts: npm is missing (Debian package nodejs)" >&2; exit 1; }
mkdir -p "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for pkg in "${packages[@]}"; do
  pinned="$pkg@${version[$pkg]}"
  echo "fonts: fetching $pinned"
  mkdir -p "$work/$pkg"
  tgz=$(cd "$work/$pkg" && npm pack --silent --ignore-scripts "$pinned") ||
    { echo "fonts: npm could not fetch $pinned" >&2; exit 1; }
  tgz="$work/$pkg/${tgz##*$'\n'}"
  want=$(printf '%s' "${integrity[$pkg]}" | base64 -d | od -An -v -tx1 | tr -d ' \n')
  got=$(sha512sum "$tgz" | cut -d' ' -f1)
  if [[ "$want" != "$got" ]]; then
    echo "fonts: $pinned does not match the integrity in $lock; nothing unpacked" >&2
    exit 1
  fi
  tar -xzf "$tgz" -C "$work/$pkg" "${member[$pkg]}" ||
    { echo "fonts: $pinned has no ${member[$pkg]}" >&2; exit 1; }
  cp "$work/$pkg/${member[$pkg]}" "$cache/${target[$pkg]}.part"
  mv "$cache/${target[$pkg]}.part" "$cache/${target[$pkg]}"
done
rm -f "$cache/fonts.lock"
cp "$lock" "$cache/fonts.lock"
echo "fonts: pinned fonts unpacked into $cache"
