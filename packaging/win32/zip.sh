#!/usr/bin/env bash
# Builds the portable Windows zip: the program and the encoder it drives,
# the Chinese readme, the license and the encoder's license texts and source
# note, the texts as Windows text (UTF-8 with a byte order mark, CRLF).
#   zip.sh STRIP vorelda.exe README LICENSE ENCODERDIR OUT.zip
# ENCODERDIR is what packaging/win32/mencoder/build.sh made.
set -euo pipefail
strip=$1
exe=$2
readme=$3
license=$4
encoder=$5
out=$(realpath -m "$6")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

windows_text() { printf '\xef\xbb\xbf'; sed 's/\r*$/\r/' "$1"; }

"$strip" -o "$work/vorelda.exe" "$exe"
cp "$encoder/mencoder.exe" "$work/mencoder.exe"
windows_text "$readme" >"$work/readme.txt"
windows_text "$license" >"$work/LICENSE.txt"
mkdir "$work/mencoder"
windows_text "$encoder/SOURCES.txt" >"$work/mencoder/SOURCES.txt"
for f in "$encoder"/licenses/*.txt; do
  windows_text "$f" >"$work/mencoder/$(basename "$f")"
done
rm -f "$out"
(cd "$work" && zip -X -q "$out" vorelda.exe mencoder.exe readme.txt LICENSE.txt &&
  zip -X -q -r "$out" mencoder)
