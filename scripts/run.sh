#!/usr/bin/env bash
# Builds Zevo and starts one of its console programs in a window: the main
# menu with its music, the ROM list of the build's CD (the project's own
# cartridges) or of the folder of cartridge images given, and the games with
# picture, sound and pads.  The memory card is a folder under the user's data
# folder.  Closing the window or Escape switches the console off.
#   bash scripts/run.sh [--rc1|--rc2] [FOLDER_OF_CARTRIDGE_IMAGES]
# --rc1 (the default) starts the first release, zevo-rc1; --rc2 the second,
# zevo-rc2.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: bash scripts/run.sh [--rc1|--rc2] [FOLDER_OF_CARTRIDGE_IMAGES]"
program=zevo-rc1
folder=
for arg in "$@"; do
  case $arg in
    --rc1) program=zevo-rc1 ;;
    --rc2) program=zevo-rc2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "run.sh: unknown option $arg" >&2; echo "$usage" >&2; exit 2 ;;
    *)
      if [[ -n $folder ]]; then
        echo "$usage" >&2
        exit 2
      fi
      folder=$arg ;;
  esac
done
if [[ -n $folder && ! -d $folder ]]; then
  echo "run.sh: $folder is not a folder (give the folder that holds the .bin and .smd files)" >&2
  exit 2
fi
bash scripts/configure.sh build
cmake --build build -j "${ZEVO_JOBS:-$(nproc)}" --target "$program" zevo_cd zevo_cd_roms
data=${XDG_DATA_HOME:-$HOME/.local/share}/zevo
mkdir -p "$data/mc0"
export ZEVO_CDROM0_ROOT=$PWD/build/cd   # ZEVO.DAT and VKDATA.IRX
export ZEVO_CDFS_ROOT=$PWD/build/cd     # "\RoMs"
export ZEVO_MC0_ROOT=${ZEVO_MC0_ROOT:-$data/mc0}
if [[ -n $folder ]]; then
  # The console finds the cartridges in the CD's folder "RoMs".
  export ZEVO_CDFS_ROOT=$data/cd
  mkdir -p "$ZEVO_CDFS_ROOT"
  ln -sfn "$(realpath "$folder")" "$ZEVO_CDFS_ROOT/RoMs"
fi
exec "build/$program"
