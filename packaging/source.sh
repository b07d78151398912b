#!/usr/bin/env bash
# Writes the source release from the last commit, the same bytes wherever and
# whenever it is made (git gives every entry the commit's time):
#   source.sh SOURCE_DIR NAME OUT.tar.xz
set -euo pipefail
src=$1
name=$2
out=$(realpath -m "$3")
tmp="$out.part"
git -C "$src" archive --format=tar --prefix="$name/" HEAD | xz -9 -T1 >"$tmp"
mv "$tmp" "$out"
