#!/usr/bin/env bash
# Builds the portable Windows zip: the program, the Chinese readme and the
# license, both as Windows text (UTF-8 with a byte order mark, CRLF).
#   zip.sh STRIP vorelda.exe README LICENSE OUT.zip
set -euo pipefail
strip=$1
exe=$2
readme=$3
license=$4
out=$(realpath -m "$5")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

windows_text() { printf '\xef\xbb\xbf'; sed 's/\r*$/\r/' "$1"; }

"$strip" -o "$work/vorelda.exe" "$exe"
windows_text "$readme" >"$work/readme.txt"
windows_text "$license" >"$work/LICENSE.txt"
rm -f "$out"
(cd "$work" && zip -X -q "$out" vorelda.exe readme.txt LICENSE.txt)
