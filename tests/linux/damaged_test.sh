#!/usr/bin/env bash
# A damaged video through the encoder with the program's own command lines,
# the whole file and a clip: each run must end by itself within the limit,
# by no signal, and without a sanitizer report. What it says and the exit
# code it chooses (an unreadable file may end with 1) are its own business.
#   damaged_test.sh ENCODER VIDEO [SECONDS]
# Exits 77 (skipped) when the encoder is not there.
set -uo pipefail
encoder=$1
video=$2
limit=${3:-20}
if [ ! -x "$encoder" ]; then
  echo "skipped: no encoder at '$encoder'"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Leaks are not what this looks for; a damaged size asks for more memory
# than there is, which the C library answers with NULL too.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
sites() {  # the places of the UBSan reports in a log, one a line
  grep -o '^[^ ]*:[0-9]*:[0-9]*: runtime error' "$1" | sed 's/: runtime error//' | sort -u
}
# UBSan reports the sanitizer build gives on the same kind of video
# undamaged (the seed the fuzzer damaged: the file's name begins with its
# kind; an FLV when it does not) are not the damage's doing.
seeds=$(cd "$(dirname "$0")/../fuzz/encoder" && pwd)/seeds.sh
name=$(basename "$video")
kind=
for k in 3gp mp4 mov mkv webm ogg avi-mpeg4 avi-mjpeg dv asf flv mpeg-ps vob ts rm; do
  [[ $name == "$k-"* ]] && [ ${#k} -gt ${#kind} ] && kind=$k
done
bash "$seeds" "$work/seed" "${kind:-flv}" || exit 1
: >"$work/baseline"
for clip in "" "-ss 1 -endpos 1"; do
  # shellcheck disable=SC2086
  timeout -s KILL "$limit" "$encoder" -oac mp3lame -ovc copy -of rawaudio $clip "$work"/seed/* \
    -o "$work/out.mp3" </dev/null >"$work/clean.log" 2>&1
  sites "$work/clean.log" >>"$work/baseline"
done
status=0
for mode in whole clip; do
  args=(-oac mp3lame -ovc copy -of rawaudio)
  [ $mode = clip ] && args+=(-ss 1 -endpos 1)
  started=$(date +%s.%N)
  timeout -s KILL "$limit" "$encoder" "${args[@]}" "$video" -o "$work/out.mp3" \
    </dev/null >"$work/log" 2>&1
  rc=$?
  took=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  verdict=
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    verdict="still running after ${limit} s: killed"
  elif [ $rc -gt 128 ]; then
    verdict="ended by signal $(kill -l $((rc - 128)))"
  elif grep -q 'ERROR: AddressSanitizer' "$work/log"; then
    verdict="AddressSanitizer report: $(grep -m1 -o 'AddressSanitizer: [A-Za-z-]*' "$work/log")"
  else
    site=$(sites "$work/log" | grep -vxFf "$work/baseline" | head -n 1)
    [ -n "$site" ] && verdict="UBSan report: $(grep -m1 -F "$site: runtime error" "$work/log")"
  fi
  if [ -n "$verdict" ]; then
    echo "FAILED $mode: $verdict (exit $rc after ${took}s)"
    echo "--- the encoder's last words:"
    grep -v '^Pos:' "$work/log" | tail -n 40
    echo "---"
    status=1
  else
    echo "ok $mode: exit $rc after ${took}s"
  fi
  rm -f "$work/out.mp3"
done
exit $status
