#!/usr/bin/env bash
# Builds the portable Windows zip: the program and the encoder it drives,
# the Chinese readme, the license, and the encoder's license texts and
# source note; the texts as Windows text (UTF-8 with a byte order mark, CRLF).
#   SOURCE_DATE_EPOCH=SECONDS zip.sh STRIP vorelda.exe README LICENSE ENCODERDIR OUT.zip
# ENCODERDIR is what packaging/mencoder/build.sh made. The same files
# give the same zip, wherever and whenever it is made.
set -euo pipefail
strip=$1
exe=$2
readme=$3
license=$4
encoder=$5
out=$(realpath -m "$6")
epoch=${SOURCE_DATE_EPOCH:?zip.sh: SOURCE_DATE_EPOCH is not set}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

windows_text() { printf '\xef\xbb\xbf'; sed 's/\r*$/\r/' "$1"; }

# The zip's entries, in this order, as paths under $work.
entries=()
# strip writes SOURCE_DATE_EPOCH, or else the current time, into the PE
# header; 0 keeps the header as the linker left it: no time stamp.
SOURCE_DATE_EPOCH=0 "$strip" -o "$work/vorelda.exe" "$exe"
entries+=(vorelda.exe)
cp "$encoder/mencoder.exe" "$work/mencoder.exe"
entries+=(mencoder.exe)
windows_text "$readme" >"$work/readme.txt"
entries+=(readme.txt)
windows_text "$license" >"$work/LICENSE.txt"
entries+=(LICENSE.txt)
mkdir "$work/mencoder"
windows_text "$encoder/SOURCES.txt" >"$work/mencoder/SOURCES.txt"
entries+=(mencoder/SOURCES.txt)
for f in "$encoder"/licenses/*.txt; do
  windows_text "$f" >"$work/mencoder/$(basename "$f")"
  entries+=("mencoder/$(basename "$f")")
done

# Every entry gets the same time and mode; -X leaves out the extra fields
# (owner, Unix times) and -D the folder entries. zip stores local time: UTC.
rm -f "$out"
(cd "$work" &&
  chmod 0644 "${entries[@]}" &&
  TZ=UTC touch -d "@$epoch" "${entries[@]}" &&
  TZ=UTC zip -X -D -q "$out" "${entries[@]}")
