#!/usr/bin/env bash
# `make dist` twice, from two clones of the last commit at different paths,
# one after the other, with another time zone and umask: every file the two
# write must be the same, byte for byte.
#   reproducible_test.sh SOURCE_DIR WORK_DIR
# Exits 77 (skipped) without the tools that build both packages.
set -uo pipefail
src=$1
work=$2
for tool in git dpkg-buildpackage i686-w64-mingw32-g++-posix zip; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
commit=$(git -C "$src" rev-parse HEAD) || exit 1
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

dist() {  # dist DIR: a clone of the commit in DIR, and its `make dist`
  local dir=$1
  shift
  git clone -q --no-checkout "$src" "$dir" && git -C "$dir" checkout -q "$commit" || return 1
  local began=$SECONDS
  if ! (cd "$dir" && env "$@" make dist JOBS=2) >"$dir.log" 2>&1; then
    tail -n 40 "$dir.log"
    echo "FAILED: make dist in $dir"
    return 1
  fi
  echo "make dist in $dir: $((SECONDS - began)) s"
}
dist "$work/one" TZ=UTC || exit 1
(umask 0002 && dist "$work/second/clone" TZ=Asia/Shanghai) || exit 1

fail=0
a="$work/one/dist"
b="$work/second/clone/dist"
if [ "$(ls "$a")" != "$(ls "$b")" ]; then
  echo "FAILED: the two dist folders hold different files:"
  diff <(ls "$a") <(ls "$b")
  fail=1
fi
for file in "$a"/*; do
  name=$(basename "$file")
  [ -f "$b/$name" ] || continue
  if cmp -s "$file" "$b/$name"; then
    echo "ok: $name is the same ($(sha256sum <"$file" | cut -d' ' -f1))"
    continue
  fi
  echo "FAILED: $name differs"
  fail=1
  if command -v diffoscope >/dev/null; then
    diffoscope --text - "$file" "$b/$name" | head -n 80
  fi
done
exit $fail
