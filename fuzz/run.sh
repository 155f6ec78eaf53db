#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (configured with -DZEVO_FUZZ=ON and
# clang) on their corpora, ZEVO_JOBS at a time.
#
#   fuzz/run.sh BUILD-DIR SECONDS [TARGET...]     (all targets when none named)
#
# A target's corpus is BUILD-DIR/fuzz-corpus/NAME, seeded from the project's
# own files when empty; what a run finds new is kept there for the next.  A
# crash, a leak, a hang (10 s) or a run past 2 GB fails with the reproducer's
# bytes printed in hex; the file stays in BUILD-DIR/fuzz-artifacts/NAME/.
# ZEVO_FUZZ_FLAGS adds libFuzzer flags (e.g. -max_len=2048).
set -euo pipefail
build=${1:?usage: fuzz/run.sh BUILD-DIR SECONDS [TARGET...]}
seconds=${2:?usage: fuzz/run.sh BUILD-DIR SECONDS [TARGET...]}
shift 2
targets=("$@")
if ((${#targets[@]} == 0)); then
  for exe in "$build"/fuzz/zevo_fuzz_*; do
    targets+=("${exe##*/zevo_fuzz_}")
  done
fi
jobs=${ZEVO_JOBS:-$(nproc)}

run_one() {
  local name=$1 exe="$build/fuzz/zevo_fuzz_$1"
  local corpus="$build/fuzz-corpus/$name" artifacts="$build/fuzz-artifacts/$name"
  local log="$artifacts.log"
  mkdir -p "$corpus" "$artifacts"
  if [[ -z $(ls -A "$corpus") ]]; then
    ZEVO_FUZZ_SEEDS="$corpus" "$exe" >"$log" 2>&1 || { echo "fuzz $name: seeds failed"; cat "$log"; return 1; }
  fi
  # The targets' own messages (IOP console, emulation logs) are dropped
  # (-close_fd_mask=2): the sanitizers' reports and libFuzzer's still show.
  # shellcheck disable=SC2086 # ZEVO_FUZZ_FLAGS holds libFuzzer flags, split on spaces
  if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -reload=0 -close_fd_mask=2 \
       -artifact_prefix="$artifacts/" ${ZEVO_FUZZ_FLAGS:-} "$corpus" >"$log" 2>&1; then
    local execs
    execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    echo "fuzz $name: $execs executions in $seconds s ($((execs / seconds))/s), corpus $(ls "$corpus" | wc -l) inputs"
    return 0
  fi
  echo "fuzz $name: FAILED"
  grep -v '^#[0-9]' "$log" | tail -n 60
  for f in "$artifacts"/*; do
    [[ -f $f ]] || continue
    echo "reproducer $f ($(stat -c %s "$f") bytes; the first 256 KB in hex):"
    head -c 262144 "$f" | od -An -tx1 -v
  done
  return 1
}

status=0
running=0
for name in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || status=1
    ((running--))
  fi
  run_one "$name" &
  ((++running))
done
while ((running > 0)); do
  wait -n || status=1
  ((running--))
done
exit $status
