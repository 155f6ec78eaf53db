#!/usr/bin/env bash
# Builds the runner of two revisions and runs both headless on every free
# cartridge in one run, printing emulated frames per second side by side and
# their ratio, then each one's start-up time and resident size.
#
#   bash bench/compare.sh [BASE [CHANGE]]
#
# BASE defaults to main, CHANGE to the working tree as it stands (any git
# revision may be named for either).  The two runners take turns on each
# cartridge, their order swapped every round, so that the load other programs
# put on the machine falls on both alike.
#
#   ZEVO_BENCH_FRAMES  frames per run (default 3000)
#   ZEVO_BENCH_ROUNDS  runs of each runner per cartridge (default 3; the best counts)
#   ZEVO_TESTDATA      the reference data folder holding roms/ (default ../shared/testdata)
#   ZEVO_JOBS          build jobs (default: one per core)
#
# Frames per second leave the start-up out: (N - 1) / (time of N frames -
# time of 1 frame).  Start-up is the whole time of a one-frame run, resident
# size the peak of a 600-frame run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
base=${1:-main}
change=${2:-}
frames=${ZEVO_BENCH_FRAMES:-3000}
rounds=${ZEVO_BENCH_ROUNDS:-3}
testdata=${ZEVO_TESTDATA:-$root/../shared/testdata}
jobs=${ZEVO_JOBS:-$(nproc)}
[[ -x /usr/bin/time ]] || { echo "compare.sh: needs GNU time (apt-get install time)" >&2; exit 1; }
shopt -s nullglob
carts=("$testdata"/roms/*.bin)
((${#carts[@]})) || { echo "compare.sh: no cartridges in $testdata/roms" >&2; exit 1; }

# Kept inside the tree under fixed names, so that a shared compiler cache
# finds the earlier builds.
work=$root/build-compare
mkdir -p "$work"

# build NAME REVISION: the runner of a revision (empty: the working tree).
build() {
  local name=$1 rev=$2 src=$root
  if [[ -n $rev ]]; then
    src=$work/$name-src
    rm -rf "$src"
    mkdir -p "$src"
    git -C "$root" archive "$rev" | tar -x -C "$src"
  fi
  cmake -S "$src" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEVO_TESTS=OFF -DZEVO_BENCH=OFF \
    >/dev/null
  cmake --build "$work/$name" -j "$jobs" --target zevo-run >/dev/null
  echo "$work/$name/tools/zevo-run"
}

echo "building $base and ${change:-the working tree}..."
runner_base=$(build base "$base")
runner_change=$(build change "$change")

calc() { awk "BEGIN { x = $1; print x }"; }

# seconds RUNNER FRAMES CART: wall time of a headless run.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$1" --headless --frames="$2" "$3" >/dev/null
  end=$(date +%s.%N)
  calc "$end - $start"
}

# fps RUNNER CART: frames per second of one round.
fps() {
  local one many
  one=$(seconds "$1" 1 "$2")
  many=$(seconds "$1" "$frames" "$2")
  calc "($frames - 1) / ($many - $one)"
}

max() { calc "$1 > $2 ? $1 : $2"; }
min() { calc "$1 < $2 ? $1 : $2"; }

printf '\n%-24s %12s %12s %8s\n' "cartridge" "$base" "${change:-change}" "ratio"
printf '%-24s %12s %12s %8s\n' "" "frames/s" "frames/s" ""
for cart in "${carts[@]}"; do
  best_base=0 best_change=0
  for ((r = 0; r < rounds; ++r)); do
    if ((r % 2 == 0)); then
      best_base=$(max "$best_base" "$(fps "$runner_base" "$cart")")
      best_change=$(max "$best_change" "$(fps "$runner_change" "$cart")")
    else
      best_change=$(max "$best_change" "$(fps "$runner_change" "$cart")")
      best_base=$(max "$best_base" "$(fps "$runner_base" "$cart")")
    fi
  done
  printf '%-24s %12.0f %12.0f %7.2fx\n' "$(basename "$cart" .bin)" "$best_base" "$best_change" \
    "$(calc "$best_change / $best_base")"
done

# Start-up and resident size on the first cartridge, best of the rounds.
cart=${carts[0]}
printf '\n%-24s %12s %12s\n' "($(basename "$cart" .bin))" "$base" "${change:-change}"
startup_base=99 startup_change=99
for ((r = 0; r < rounds; ++r)); do
  startup_base=$(min "$startup_base" "$(seconds "$runner_base" 1 "$cart")")
  startup_change=$(min "$startup_change" "$(seconds "$runner_change" 1 "$cart")")
done
printf '%-24s %11.3fs %11.3fs\n' "start-up (1 frame)" "$startup_base" "$startup_change"
rss() { /usr/bin/time -f %M "$1" --headless --frames=600 "$cart" 2>&1 >/dev/null | tail -1; }
printf '%-24s %10.1fMB %10.1fMB\n' "resident (600 frames)" "$(calc "$(rss "$runner_base") / 1024")" \
  "$(calc "$(rss "$runner_change") / 1024")"
