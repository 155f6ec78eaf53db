#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          gcc-m68k-linux-gnu binutils-m68k-linux-gnu z80asm nlohmann-json3-dev zlib1g-dev
          libsdl2-dev libpng-dev libfreetype-dev fonts-dejavu-core xvfb xauth sox
          libxmp-dev tecnoballz-data time)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
