#!/usr/bin/env bash
# Builds Zevo and starts a console program in a window: the second release
# zevo-rc2 (or with --rc1 the first, zevo-rc1).  The main menu with its music,
# the ROM list of the program's CD (the project's own cartridges; zevo-rc2's
# in folders) or of the folder of cartridge images given (zevo-rc2 shows its
# subfolders too), and the games with picture, sound and pads.  The memory
# card is a folder under the user's data folder.  Closing the window or
# Escape switches the console off.
#   bash scripts/run.sh [--rc1] [FOLDER_OF_CARTRIDGE_IMAGES]
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: bash scripts/run.sh [--rc1] [FOLDER_OF_CARTRIDGE_IMAGES]"
program=zevo-rc2 cd_target=zevo_cd_rc2 cd=build/cd-rc2
if (($#)) && [[ $1 == --rc1 ]]; then
  program=zevo-rc1 cd_target=zevo_cd cd=build/cd
  shift
fi
if (($# > 1)) || { (($#)) && [[ $1 == -* ]]; }; then
  echo "$usage" >&2
  exit 2
fi
if (($#)) && [[ ! -d $1 ]]; then
  echo "run.sh: $1 is not a folder (give the folder that holds the .bin and .smd files)" >&2
  exit 2
fi
bash scripts/configure.sh build
cmake --build build -j "${ZEVO_JOBS:-$(nproc)}" --target "$program" "$cd_target" "${cd_target}_roms"
data=${XDG_DATA_HOME:-$HOME/.local/share}/zevo
mkdir -p "$data/mc0"
export ZEVO_CDROM0_ROOT=$PWD/$cd   # ZEVO.DAT and VKDATA.IRX
export ZEVO_CDFS_ROOT=$PWD/$cd     # the ROM folder "RoMs"
export ZEVO_MC0_ROOT=${ZEVO_MC0_ROOT:-$data/mc0}
if (($#)); then
  # The console finds the cartridges in the CD's folder "RoMs".
  export ZEVO_CDFS_ROOT=$data/cd
  mkdir -p "$ZEVO_CDFS_ROOT"
  ln -sfn "$(realpath "$1")" "$ZEVO_CDFS_ROOT/RoMs"
fi
exec "build/$program"
