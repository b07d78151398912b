#!/usr/bin/env bash
# The videos and disks the tests of the real Windows encoder use:
#   realencoder_media.sh setup DIR | check DIR | cleanup DIR
# setup makes DIR/media (a 20 s video with a Chinese name, the same with a
# Korean and emoji name in a folder whose name has them and blanks, a
# 10-minute one for runs cut short, one without sound, a FLAC of sound
# alone, a text file named .flv, and in damaged/ the damaged videos of
# tests/media/damaged), a small
# tmpfs DIR/full that fills up, and a tmpfs DIR/ro with a video in it,
# remounted read-only. check reads the lengths of the MP3s the test left in
# DIR/out and beside the Korean one. cleanup unmounts both disks.
set -uo pipefail
what=$1
dir=$(realpath -m "$2")

length() {  # seconds of audio in an MP3, from the sum of its packets
  ffprobe -v error -select_streams a:0 -show_entries packet=duration_time -of csv=p=0 "$1" |
    awk '{ s += $1 } END { printf "%.2f", s }'
}

case $what in
setup)
  "$0" cleanup "$dir"
  rm -rf "$dir"
  mkdir -p "$dir/media" "$dir/out" "$dir/full" "$dir/ro"
  video() {  # video SECONDS OUT [ffmpeg options]
    local seconds=$1 out=$2
    shift 2
    ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 \
      -f lavfi -i sine=frequency=440 -t "$seconds" -c:v flv1 -c:a mp3 "$@" "$out"
  }
  video 20 "$dir/media/视频 测试.flv" || exit 1
  mkdir -p "$dir/media/목록 🎵 폴더"
  cp "$dir/media/视频 测试.flv" "$dir/media/목록 🎵 폴더/노래 🎵 영상.flv"
  video 600 "$dir/media/long.flv" || exit 1
  video 5 "$dir/media/silent.flv" -an || exit 1
  # H.264/AAC with x264's default keyframes (every 250 frames) and a tone
  # that tells the time: second n plays 300 + 100 n Hz.
  ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 \
    -f lavfi -i "aevalsrc=0.5*sin(2*PI*(300+100*floor(t))*t):s=44100" -t 20 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$dir/media/keyframes.mp4" || exit 1
  # Sound alone: 6 s of FLAC with the tone that tells the time.
  ffmpeg -v error -y -f lavfi -i "aevalsrc=0.5*sin(2*PI*(300+100*floor(t))*t):s=44100" -t 6 \
    "$dir/media/歌曲 测试.flac" || exit 1
  echo "this is a text file, not a video" >"$dir/media/notes.flv"
  mkdir -p "$dir/media/damaged"
  for f in "$(dirname "$0")"/../media/damaged/*; do
    case $f in */README*) ;; *) cp "$f" "$dir/media/damaged/" ;; esac
  done
  # The 20 s video's MP3 is some 290 KiB: 128 KiB of disk cannot hold it.
  if ! mount -t tmpfs -o size=128k tmpfs "$dir/full"; then
    echo "cannot mount a small tmpfs (root is needed)"
    exit 1
  fi
  mount -t tmpfs -o size=4m tmpfs "$dir/ro" || exit 1
  cp "$dir/media/视频 测试.flv" "$dir/ro/v20.flv"
  mount -o remount,ro "$dir/ro" || exit 1
  echo "media ready in $dir"
  ;;
check)
  fail=0
  while read -r want name; do
    got=$(length "$dir/$name")
    if awk -v g="$got" -v w="$want" 'BEGIN { exit !(g - w < 0.1 && w - g < 0.1) }'; then
      echo "ok: $name is $got s"
    else
      echo "FAILED: $name is $got s, not $want s"
      fail=1
    fi
  done <<LIST
20.06 out/whole.mp3
7.00 out/clip.mp3
20.06 out/unpacked.mp3
6.00 out/sound.mp3
20.06 media/목록 🎵 폴더/노래 🎵 영상.flv.mp3
7.00 media/목록 🎵 폴더/노래 🎵 영상 5-7.mp3
LIST
  # The clip of the MP4 whose keyframes lie 10 s apart begins on second 5.
  if python3 "$(dirname "$0")/../common/tone.py" "$dir/out/keyframes-clip.mp3" --begin 5 --length 7; then
    echo "ok: keyframes-clip.mp3 begins on second 5 and lasts 7 s"
  else
    echo "FAILED: keyframes-clip.mp3 does not begin on second 5 or last 7 s"
    fail=1
  fi
  # The clip of the FLAC begins on second 1.
  if python3 "$(dirname "$0")/../common/tone.py" "$dir/out/sound-clip.mp3" --begin 1 --length 3; then
    echo "ok: sound-clip.mp3 begins on second 1 and lasts 3 s"
  else
    echo "FAILED: sound-clip.mp3 does not begin on second 1 or last 3 s"
    fail=1
  fi
  exit $fail
  ;;
cleanup)
  for m in "$dir/full" "$dir/ro"; do
    if mountpoint -q "$m"; then umount -l "$m"; fi
  done
  exit 0
  ;;
esac
