#!/usr/bin/env bash
# Builds Zevo and starts the console program zevo-rc1 in a window: the main
# menu with its music, the ROM list of the build's CD (the project's own
# cartridges) or of the folder of cartridge images given, and the games with
# picture, sound and pads.  The memory card is a folder under the user's data
# folder.  Closing the window or Escape switches the console off.
#   bash scripts/run.sh [FOLDER_OF_CARTRIDGE_IMAGES]
set -euo pipefail
cd "$(dirname "$0")/.."
if (($# > 1)); then
  echo "usage: bash scripts/run.sh [FOLDER_OF_CARTRIDGE_IMAGES]" >&2
  exit 2
fi
if (($#)) && [[ ! -d $1 ]]; then
  echo "run.sh: $1 is not a folder (give the folder that holds the .bin and .smd files)" >&2
  exit 2
fi
bash scripts/configure.sh build
cmake --build build -j "${ZEVO_JOBS:-$(nproc)}" --target zevo-rc1 zevo_cd zevo_cd_roms
data=${XDG_DATA_HOME:-$HOME/.local/share}/zevo
mkdir -p "$data/mc0"
export ZEVO_CDROM0_ROOT=$PWD/build/cd   # ZEVO.DAT and VKDATA.IRX
export ZEVO_CDFS_ROOT=$PWD/build/cd     # "\RoMs"
export ZEVO_MC0_ROOT=${ZEVO_MC0_ROOT:-$data/mc0}
if (($#)); then
  # The console finds the cartridges in the CD's folder "RoMs".
  export ZEVO_CDFS_ROOT=$data/cd
  mkdir -p "$ZEVO_CDFS_ROOT"
  ln -sfn "$(realpath "$1")" "$ZEVO_CDFS_ROOT/RoMs"
fi
exec build/zevo-rc1
