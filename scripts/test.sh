#!/usr/bin/env bash
# Builds Zevo and runs every test.  Usage: scripts/test.sh [build-dir [cmake options...]]
# ZEVO_JOBS caps the build and test jobs (default: one per core); ZEVO_CTEST_ARGS
# adds ctest options.  The last line counts the skipped tests, which ctest
# lists just above it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
bash scripts/configure.sh "$build" "$@"
jobs=${ZEVO_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs"
cd "$build"
mkdir -p Testing
log=Testing/test-sh.log
status=0
ctest --output-on-failure -j "$jobs" ${ZEVO_CTEST_ARGS:-} | tee "$log" || status=$?
skipped=$(grep -c ' (Skipped)$' "$log" || true)
if ((skipped > 0)); then
  testdata=$(sed -n 's/^ZEVO_TESTDATA:PATH=//p' CMakeCache.txt)
  echo "$skipped tests skipped (listed above); the reference data is read from $testdata"
else
  echo "0 tests skipped"
fi
exit "$status"
