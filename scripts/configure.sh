#!/usr/bin/env bash
# Checks the packages and configures a build folder, once: on a folder that
# is configured already it returns at once (ninja re-runs cmake by itself
# when a build file changes), unless scripts/setup.sh changed since or cmake
# options are given.  Usage: scripts/configure.sh build-dir [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
stamp=$build/.zevo-configured
if (($# == 0)) && [[ -f $build/build.ninja && $stamp -nt scripts/setup.sh ]]; then
  exit 0
fi
bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
touch "$stamp"
