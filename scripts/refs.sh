#!/usr/bin/env bash
# Writes one kind of stored reference anew from the current tree, then runs
# the same tests again against what was written.  tests/REFERENCES.md tells
# how each kind is made and how to vet it before committing it.
#   usage: scripts/refs.sh runner|display|screens|ingame|browser|rc2-screens|journey|snapshot|sound|vdp [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-}
build=${2:-build}
jobs=${ZEVO_JOBS:-$(nproc)}

# build TARGET (and the programs it runs), then run it with FILTER twice:
# writing, then checking.
regenerate() {
  local target=$1 filter=$2 variable=$3
  shift 3
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j "$jobs" --target "$target" zevo-run "$@"
  env "$variable=1" "$build/tests/$target" --gtest_filter="$filter"
  "$build/tests/$target" --gtest_filter="$filter"
}

case $kind in
  runner)   regenerate zevo_tests_runner 'Cartridges/RunnerPictures.*' ZEVO_UPDATE_REFS ;;
  display)  regenerate zevo_tests_display 'GsScene.*:PresenterPicture.*' ZEVO_UPDATE_REFS ;;
  screens)  regenerate zevo_tests_screens 'ScreenPicturesLongTest.*' ZEVO_UPDATE_REFS ;;
  ingame)   regenerate zevo_tests_screens 'IngameMenu.MenuOverTheFrozenPicture' ZEVO_UPDATE_REFS ;;
  browser)  regenerate zevo_tests_release2 'Browser.PictureOfAFolderList' ZEVO_UPDATE_REFS ;;
  rc2-screens) regenerate zevo_tests_release2 'Rc2Menus.MenuPictures' ZEVO_UPDATE_REFS ;;
  journey)  regenerate zevo_tests_runner 'Journey.*' ZEVO_UPDATE_REFS zevo-rc1 zevo_cd zevo_cd_roms
            regenerate zevo_tests_release2 'Journey.*' ZEVO_UPDATE_REFS zevo-rc2 zevo_cd_rc2 zevo_cd_rc2_roms ;;
  snapshot) regenerate zevo_tests_core 'Snapshot.StoredGoldenRecordStillLoads' ZEVO_UPDATE_REFS ;;
  sound)    regenerate zevo_tests_sound 'SoundReference.*' ZEVO_UPDATE_SOUND_REFS ;;
  vdp)      python3 tests/vdp/ref/make_refs.py ;;
  *)
    echo "usage: scripts/refs.sh runner|display|screens|ingame|browser|rc2-screens|journey|snapshot|sound|vdp [build-dir]" >&2
    exit 1 ;;
esac
git status --short -- tests/*/ref
