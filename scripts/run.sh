#!/usr/bin/env bash
# Builds Zevo and plays a cartridge in a window: the demo cartridge, or the
# cartridge file given (extra options go to the runner, see tools/zevo-run.cpp).
#   keyboard: arrows, A/S/D = A/B/C, Return = START, Escape = leave
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/configure.sh build
cmake --build build -j "${ZEVO_JOBS:-$(nproc)}"
cartridge=build/testroms/demo.bin
if (($#)) && [[ ${!#} != --* ]]; then
  cartridge=${!#}
  set -- "${@:1:$#-1}"
fi
exec build/tools/zevo-run --window "$@" "$cartridge"
