#!/usr/bin/env bash
# Builds Zevo and runs every test.  Usage: scripts/test.sh [build-dir [cmake options...]]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${1:-build}
shift || true
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j"$(nproc)" ${ZEVO_CTEST_ARGS:-}
