#!/usr/bin/env bash
# Builds Zevo and runs every test.  Usage: scripts/test.sh [build-dir [cmake options...]]
# ZEVO_JOBS caps the build and test jobs (default: one per core); ZEVO_CTEST_ARGS
# adds ctest options.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
bash scripts/configure.sh "$build" "$@"
jobs=${ZEVO_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" ${ZEVO_CTEST_ARGS:-}
