#!/usr/bin/env bash
# Builds Zevo and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "${ZEVO_JOBS:-$(nproc)}"
exec build/zevo "$@"
