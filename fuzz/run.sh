#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time on
# its seed corpus: sh fuzz/run.sh BUILD_DIR SECONDS
set -eu
build=${1:-build-fuzz}
seconds=${2:-60}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVANE_FUZZ=ON -DKALVANE_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target fuzzers

status=0
for source in "$source_dir"/fuzz/*.cpp; do
  [ -e "$source" ] || continue
  target=$(basename "$source" .cpp)
  corpus="$source_dir/fuzz/corpus/$target"
  work="$build/fuzz-corpus/$target"
  mkdir -p "$work" "$build/fuzz-findings/$target"
  echo "== $target for ${seconds}s"
  # New inputs go to a scratch corpus; the seeds in the tree stay as they are.
  if [ -d "$corpus" ]; then set -- "$work" "$corpus"; else set -- "$work"; fi
  if ! "$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-findings/$target/" "$@"; then
    echo "== $target: finding saved in $build/fuzz-findings/$target/" >&2
    status=1
  fi
done
exit $status
