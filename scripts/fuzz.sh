#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time, then
# fuzzes the encoder we ship (its AddressSanitizer/UBSan build) with damaged
# videos for as long. FUZZ_SECONDS sets the time per target (default 60);
# FUZZ_ENCODER names another encoder to fuzz (default: the one
# packaging/mencoder/build.sh linux-asan made, see build/mencoder-linux-asan.dir).
# Fails when a target or the encoder gave a finding; the encoder's are in
# build/fuzz-encoder/findings.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$root/build/fuzz"
status=0
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DVORELDA_FUZZ=ON -DVORELDA_TESTS=OFF \
  -DVORELDA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null || exit 1
cmake --build "$build" --target fuzz_targets -j"$(nproc)" || exit 1
for target in numbers chunk mp3; do
  corpus="$build/corpus-$target"
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  (cd "$build" && "./fuzz_$target" -max_total_time="$seconds" -max_len=4096 "$corpus" \
     "$root/tests/fuzz/seeds-$target") || status=1
done

encoder=${FUZZ_ENCODER:-}
if [ -z "$encoder" ] && [ -s "$root/build/mencoder-linux-asan.dir" ]; then
  encoder=$(cat "$root/build/mencoder-linux-asan.dir")/mencoder
fi
if [ -z "$encoder" ] || [ ! -x "$encoder" ]; then
  echo "no encoder to fuzz: build it with make encoder-linux-asan, or set FUZZ_ENCODER"
  exit 1
fi
out="$root/build/fuzz-encoder"
echo "== the encoder $encoder for ${seconds}s"
bash "$root/tests/fuzz/encoder/seeds.sh" "$out/seeds" || exit 1
nice -n 10 python3 "$root/tests/fuzz/encoder/fuzz_encoder.py" "$encoder" "$out/seeds" "$out" \
  --seconds "$seconds" || status=1
exit $status
