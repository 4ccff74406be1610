#!/usr/bin/env bash
# Installs every Debian package Velk needs to build, test and run.
# Works as root or through sudo; running it again changes nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libfmt-dev libcli11-dev
  libsdl2-dev libepoxy-dev libglm-dev libegl-dev libgles-dev
  libgl1-mesa-dri libegl-mesa0 mesa-utils xvfb xauth
  libstb-dev libtinygltf-dev libtinyexr-dev
  libfreetype-dev libharfbuzz-dev libfribidi-dev
  libvorbis-dev libogg-dev
  libboost-dev libboost-system-dev libssl-dev libsqlite3-dev zlib1g-dev
  fonts-dejavu-core fonts-noto-core
  python3
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup: run as root or install sudo" >&2; exit 1; }
  sudo=(sudo)
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
