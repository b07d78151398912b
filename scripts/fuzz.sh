#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
# FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DVORELDA_FUZZ=ON -DVORELDA_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --target fuzz_numbers fuzz_chunk fuzz_mp3 -j"$(nproc)"
for target in numbers chunk mp3; do
  corpus="$build/corpus-$target"
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  (cd "$build" && "./fuzz_$target" -max_total_time="$seconds" -max_len=4096 "$corpus" \
     "$root/tests/fuzz/seeds-$target")
done
