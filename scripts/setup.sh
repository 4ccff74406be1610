#!/usr/bin/env bash
# Installs every Debian package Velk needs to build, test and run, then fetches
# the pinned font packages into the font cache (scripts/fetch_fonts.sh).
# Works as root or through sudo; running it again changes nothing.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config git python3
  # tests and benchmarks; clang with libFuzzer and its sanitizer runtimes for the fuzz targets
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # general libraries
  nlohmann-json3-dev libfmt-dev libcli11-dev
  # window, input, OpenGL; Mesa's software renderer and a virtual display for tests
  libsdl2-dev libepoxy-dev libglm-dev libegl-dev libgles-dev
  libgl1-mesa-dri libegl-mesa0 mesa-utils xvfb xauth libx11-dev libxtst-dev
  # models and images
  libstb-dev libtinygltf-dev libtinyexr-dev
  # text
  libfreetype-dev libharfbuzz-dev libfribidi-dev libicu-dev libharfbuzz-bin
  # sound
  libvorbis-dev libogg-dev
  # network, crypto, server storage
  libboost-dev libboost-system-dev libssl-dev libsqlite3-dev zlib1g-dev
  # fonts
  fonts-dejavu-core fonts-noto-core
  # Node.js; npm, which fetches the font packages and the game server's test client, comes below
  nodejs
)
here=${BASH_SOURCE[0]%/*}
[[ "$here" == "${BASH_SOURCE[0]}" ]] && here=.

# npm packages pinned by their lock files; installed again only when a lock
# file changed. Install scripts never run.
npm_installs() {
  local root dir
  root=$(cd "$here/.." && pwd)
  for dir in "$root/tests/server/js"; do
    # Compared with bash alone: the set-up runs before any tool is known to be there.
    if [[ -f "$dir/node_modules/.velk-lock" &&
          "$(<"$dir/package-lock.json")" == "$(<"$dir/node_modules/.velk-lock")" ]]; then
      continue
    fi
    command -v npm >/dev/null || { echo "setup: npm is missing (Debian package npm)" >&2; exit 1; }
    echo "setup: npm ci in ${dir#"$root"/}"
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$dir/node_modules/.velk-lock"
  done
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
# Debian's npm, unless an npm is there already: a Node.js from elsewhere brings
# its own, and its package conflicts with Debian's.
if ! command -v npm >/dev/null; then
  status=$(dpkg-query -W -f='${Status}' npm 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=(npm)
fi

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages present"
  npm_installs
  exec "$BASH" "$here/fetch_fonts.sh"
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup: run as root or install sudo" >&2; exit 1; }
  as_root=(sudo)
fi
# sudo clears the environment, so the settings go on the command line.
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300)

echo "setup: installing ${missing[*]}"
"${apt[@]}" update
"${apt[@]}" install -y --no-install-recommends "${missing[@]}"
npm_installs
exec "$BASH" "$here/fetch_fonts.sh"
