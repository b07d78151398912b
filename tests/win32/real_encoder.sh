#!/usr/bin/env bash
# The project's own Windows encoder (the folder packaging/mencoder
# made) converts a video whose name and folder the code page lacks through
# the real window. Without that encoder the test is skipped.
#   real_encoder.sh WINE-RUN WINDOW-TEST-EXE VORELDA-EXE ENCODER-DIR
set -euo pipefail
wine_run=$1
window_test=$2
vorelda=$3
encoder=${4:-}/mencoder.exe
if [ -z "${4:-}" ] || [ ! -f "$encoder" ]; then
  echo "skipped: no mencoder.exe in '${4:-}' (the project's Windows encoder is not built here)"
  exit 77
fi
echo "encoder: $encoder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -loglevel error -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440 \
  -t 5 -c:v flv1 -c:a mp3 "$work/clip.flv"
VORELDA_REAL_VIDEO="$work/clip.flv" "$wine_run" "$window_test" "$vorelda" "$encoder" \
  --gtest_filter=WindowTest.RealEncoderConvertsANameOutsideTheCodePage
