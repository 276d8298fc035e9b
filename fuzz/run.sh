#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time on
# its seed corpus, as many at once as there are processors:
# sh fuzz/run.sh BUILD_DIR SECONDS
# The inputs come from a fixed random seed, so that a run repeats the one
# checked before it was committed (a slower machine runs a prefix of it);
# FUZZ_SEED=0 lets each run pick its own.
set -eu
build=${1:-build-fuzz}
seconds=${2:-60}
seed=${FUZZ_SEED:-1}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 1)

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVANE_FUZZ=ON -DKALVANE_TESTS=OFF
cmake --build "$build" -j "$jobs" --target fuzzers

# Runs one target; its output goes to BUILD/fuzz-logs/TARGET.log.
run_one() {
  target=$1
  corpus="$source_dir/fuzz/corpus/$target"
  work="$build/fuzz-corpus/$target"
  mkdir -p "$work" "$build/fuzz-findings/$target" "$build/fuzz-logs"
  # New inputs go to a scratch corpus; the seeds in the tree stay as they are.
  if [ -d "$corpus" ]; then set -- "$work" "$corpus"; else set -- "$work"; fi
  "$build/bin/$target" -max_total_time="$seconds" -seed="$seed" -reload=0 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings/$target/" "$@" > "$build/fuzz-logs/$target.log" 2>&1
}

# Reports how the targets of the batch ended; fails when any had a finding.
finish_batch() {
  batch_status=0
  for entry in $running; do
    pid=${entry%%:*}
    target=${entry#*:}
    if wait "$pid"; then
      echo "== $target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$build/fuzz-logs/$target.log")"
    else
      tail -n 40 "$build/fuzz-logs/$target.log" >&2
      echo "== $target: finding saved in $build/fuzz-findings/$target/" >&2
      batch_status=1
    fi
  done
  running=""
  return $batch_status
}

status=0
running=""
count=0
for source in "$source_dir"/fuzz/*.cpp; do
  [ -e "$source" ] || continue
  target=$(basename "$source" .cpp)
  echo "== $target for ${seconds}s"
  run_one "$target" &
  running="$running $!:$target"
  count=$((count + 1))
  if [ "$count" -ge "$jobs" ]; then
    finish_batch || status=1
    count=0
  fi
done
finish_batch || status=1
exit $status
