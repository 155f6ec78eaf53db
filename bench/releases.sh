#!/usr/bin/env bash
# Compares the 68000 speed of the two programs' builds on the same work: the
# compiled test programs, a loop of cached blocks and whole emulated frames,
# run by zevo_bench (first release) and zevo_bench_rc2 (second release, live
# registers pinned), taking turns.  Prints each benchmark's rate in both and
# the ratio rc2 / rc1 (above 1: the second release is faster).
#
#   bash bench/releases.sh [BUILD_DIR]      (default: build)
#
#   ZEVO_BENCH_ROUNDS  runs of each (default 3; the best counts)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${ZEVO_BENCH_ROUNDS:-3}
bash scripts/configure.sh "$build"
cmake --build "$build" --target zevo_bench zevo_bench_rc2 -j "${ZEVO_JOBS:-$(nproc)}" >/dev/null
filter='BM_Program|BM_RunCachedBlocks|Frames/'
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((r = 0; r < rounds; ++r)); do
  for b in zevo_bench zevo_bench_rc2; do
    "$build/bench/$b" --benchmark_filter="$filter" --benchmark_format=json 2>/dev/null >"$out/$b.$r.json"
  done
done
# Per benchmark, the best rate of each build: the instructions/s counter
# where there is one, else iterations per second of real time.
python3 - "$out" "$rounds" <<'PY'
import json, sys, os
out, rounds = sys.argv[1], int(sys.argv[2])
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}
def best(b):
    rates = {}
    for r in range(rounds):
        with open(os.path.join(out, f"{b}.{r}.json")) as f:
            runs = json.load(f)["benchmarks"]
        for run in runs:
            rate = run.get("instructions/s") or 1 / (run["real_time"] * scale[run["time_unit"]])
            rates[run["name"]] = max(rates.get(run["name"], 0), float(rate))
    return rates
a, b = best("zevo_bench"), best("zevo_bench_rc2")
print(f"{'benchmark':32} {'rc1':>12} {'rc2':>12} {'rc2/rc1':>8}")
prod, n = 1.0, 0
for name in a:
    if name in b:
        ratio = b[name] / a[name]
        prod *= ratio; n += 1
        print(f"{name:32} {a[name]:12.4g} {b[name]:12.4g} {ratio:8.3f}")
if n:
    print(f"{'geometric mean':32} {'':12} {'':12} {prod ** (1 / n):8.3f}")
PY
