#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages (the menu
# tunes come from tecnoballz-data and tuxmath-data).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          gcc-m68k-linux-gnu binutils-m68k-linux-gnu z80asm nlohmann-json3-dev zlib1g-dev
          libsdl2-dev libpng-dev libfreetype-dev fonts-dejavu-core xvfb xauth sox
          libxmp-dev tecnoballz-data tuxmath-data time clang libclang-rt-dev)
# One query for all of them: the installed ones print their names.
mapfile -t installed < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null |
                         awk '$1 == "ii" { print $2 }')
missing=()
for p in "${packages[@]}"; do
  [[ " ${installed[*]} " == *" $p "* ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
