#!/usr/bin/env bash
# Clips of every common kind of video through a real encoder, with the
# tool's own command line: each must begin on the asked second and last the
# asked length (within 0.05 s, measured on the time-coded tone), sound at the
# right pitch, and the encoder must exit by itself.
#   clips.sh MEDIA-DIR ENCODER [WINE-RUN]
# MEDIA-DIR keeps the inputs (made once with ffmpeg). With WINE-RUN the
# encoder is a Windows program, run through that script with Windows paths.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
media=$(realpath -m "$1")
encoder=$2
wine_run=${3:-}
limit=${CLIPS_TIMEOUT:-90}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir -p "$media"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
tone() {  # tone RATE [FROM-SECOND]: second n plays 300 + 100·n Hz
  echo "aevalsrc=0.5*sin(2*PI*(300+100*floor(t+${2:-0}))*(t+${2:-0})):s=$1"
}
pic=testsrc=size=160x120:rate=25
h264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p)  # x264's own keyframes: every 250 frames

make() {  # make NAME FFMPEG-ARGS...: once
  local name=$1
  shift
  [ -s "$media/$name" ] && return 0
  ff "$@" "$media/.$name" && mv "$media/.$name" "$media/$name"
}
make_media() {
  make k250.mp4 -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 20 "${h264[@]}" -c:a aac
  make k2.mp4 -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 20 "${h264[@]}" -g 50 -c:a aac
  make k250.mov -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 20 "${h264[@]}" -c:a aac
  make k250.3gp -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 20 "${h264[@]}" -c:a aac
  make k250.mkv -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 20 "${h264[@]}" -c:a aac
  make vp9.webm -f lavfi -i $pic -f lavfi -i "$(tone 48000)" -t 20 -c:v libvpx-vp9 -deadline realtime \
    -cpu-used 8 -g 250 -c:a libopus
  make mpeg4.avi -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 20 -c:v mpeg4 -g 250 -c:a libmp3lame
  make flv1.flv -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 20 -c:v flv1 -g 250 -c:a libmp3lame
  make wmv2.wmv -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 20 -c:v wmv2 -g 250 -c:a wmav2
  make mpeg2.mpg -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 20 -c:v mpeg2video -g 250 -c:a mp2 -f vob
  make h264.ts -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 20 "${h264[@]}" -c:a aac
  make ac3.m2ts -f lavfi -i $pic -f lavfi -i "$(tone 48000)" -t 20 "${h264[@]}" -c:a ac3 \
    -mpegts_m2ts_mode 1 -f mpegts
  # Cut from second 3.5 by stream copy: the video keeps its keyframe at 2 s
  # and an edit list hides the lead, so players start at 3.5.
  if [ ! -s "$media/cut35.mp4" ] && [ -s "$media/k2.mp4" ]; then
    ff -ss 3.5 -i "$media/k2.mp4" -c copy "$media/.cut35.mp4" && mv "$media/.cut35.mp4" "$media/cut35.mp4"
  fi
  # An old phone's video: AAC mono at 8 kHz, whose priming is 0.13 s.
  make phone.3gp -f lavfi -i $pic -f lavfi -i "$(tone 8000)" -t 20 "${h264[@]}" -c:a aac -ac 1
  # A screen recorder's: the sound starts two seconds after the picture.
  make latesound.mp4 -f lavfi -i $pic -itsoffset 2 -f lavfi -i "$(tone 44100 2)" -t 20 "${h264[@]}" \
    -c:a aac
  # A broadcast recording whose 33-bit clock wraps at second 8.
  make wrap.ts -f lavfi -i $pic -f lavfi -i "$(tone 48000)" -t 20 "${h264[@]}" -c:a mp2 \
    -output_ts_offset 95434.3 -f mpegts
  make real.rm -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 20 -c:v rv20 -g 250 -c:a ac3 -f rm
  # Sound alone.
  make tone.m4a -f lavfi -i "$(tone 44100)" -t 20 -c:a aac
  make tone.aac -f lavfi -i "$(tone 44100)" -t 20 -c:a aac -f adts
  make tone.mp3 -f lavfi -i "$(tone 44100)" -t 20 -c:a libmp3lame
  make tone.flac -f lavfi -i "$(tone 44100)" -t 20 -c:a flac
  make tone.wav -f lavfi -i "$(tone 44100)" -t 20 -c:a pcm_s16le
  make tone.ogg -f lavfi -i "$(tone 44100)" -t 20 -c:a libvorbis
  make tone.opus -f lavfi -i "$(tone 48000)" -t 20 -c:a libopus
  make tone.wma -f lavfi -i "$(tone 44100)" -t 20 -c:a wmav2
  # A phone's variable frame rate: 30 fps, then 15 fps from second 8.
  make vfr.mp4 -f lavfi -i testsrc=size=160x120:rate=30 -f lavfi -i "$(tone 44100)" -t 20 \
    -vf "select='lt(t\,8)+not(mod(n\,2))'" -fps_mode vfr "${h264[@]}" -c:a aac
  # Two seconds of video, twenty of sound.
  make shortvideo.mp4 -f lavfi -t 2 -i $pic -f lavfi -t 20 -i "$(tone 44100)" "${h264[@]}" -c:a aac
  make flac96.mkv -f lavfi -i $pic -f lavfi -i "$(tone 96000)" -t 20 "${h264[@]}" -c:a flac
  make opus.mp4 -f lavfi -i $pic -f lavfi -i "$(tone 48000)" -t 20 "${h264[@]}" -c:a libopus -strict -2
  # Broadcast recordings: the sound's rate (44.1 -> 48 kHz) or its channels
  # (AC-3 stereo -> 5.1) change at second 10.
  if [ ! -s "$media/rate.ts" ]; then
    ff -f lavfi -i $pic -f lavfi -i "$(tone 44100)" -t 10 "${h264[@]}" -c:a aac -ac 2 "$out/a.ts" &&
      ff -f lavfi -i $pic -f lavfi -i "$(tone 48000 10)" -t 10 "${h264[@]}" -c:a aac -ac 2 \
        -output_ts_offset 10 "$out/b.ts" && cat "$out/a.ts" "$out/b.ts" >"$media/rate.ts"
  fi
  if [ ! -s "$media/channels.ts" ]; then
    local e="0.5*sin(2*PI*(300+100*floor(t+10))*(t+10))"
    ff -f lavfi -i $pic -f lavfi -i "$(tone 48000)" -t 10 "${h264[@]}" -c:a ac3 -ac 2 "$out/c.ts" &&
      ff -f lavfi -i $pic -f lavfi -i "aevalsrc=$e|$e|$e|0|0|0:s=48000:c=5.1" -t 10 "${h264[@]}" \
        -c:a ac3 -output_ts_offset 10 "$out/d.ts" && cat "$out/c.ts" "$out/d.ts" >"$media/channels.ts"
  fi
}

path_for_encoder() {
  if [ -n "$wine_run" ]; then echo "Z:${1//\//\\}"; else echo "$1"; fi
}

failed=0
# row INPUT START LENGTH [BEGIN [EXTRA]]: LENGTH "-" converts the whole
# file, which plays the tone from second START for 20 - START seconds. BEGIN,
# when the file's own second 0 is not the tone's, is the tone's second it
# begins at. EXTRA: seconds of sound a whole file holds that nothing marks
# (raw AAC's priming).
row() {
  local input=$1 start=$2 length=$3 offset=${4:-0} extra=${5:-0}
  local mp3=$out/${input%.*}-$start.mp3 clip=() want_begin want_length=$length
  local asked=$start+$length
  want_begin=$(python3 -c "print($start + $offset)")
  if [ "$length" = - ]; then
    want_length=$(python3 -c "print(20 - $start - $offset + $extra)")
    asked=whole
  else
    clip=(-ss "$start" -endpos "$length")
  fi
  local cmd=("$encoder" -oac mp3lame -ovc copy -of rawaudio "${clip[@]}"
    "$(path_for_encoder "$media/$input")" -o "$(path_for_encoder "$mp3")")
  [ -n "$wine_run" ] && cmd=("$wine_run" "${cmd[@]}")
  local began rc took result verdict=ok
  began=$(date +%s%N)
  timeout -k 5 "$limit" "${cmd[@]}" >"$out/log" 2>&1
  rc=$?
  took=$(( ($(date +%s%N) - began) / 1000000 ))
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    result="the encoder did not exit within $limit s"
    verdict=FAILED
  elif [ ! -s "$mp3" ]; then
    result="no MP3 (exit $rc): $(grep -m1 -iE 'cannot|error|fail' "$out/log" | tr -d '\r')"
    verdict=FAILED
  elif ! result=$(python3 "$here/tone.py" "$mp3" --begin "$want_begin" --length "$want_length" --raw); then
    verdict=FAILED
  fi
  [ $verdict = ok ] || failed=$((failed + 1))
  printf '%-7s %-16s %-8s %-45s exit %s, %5d ms\n' "$verdict" "$input" "$asked" "$result" "$rc" "$took"
}

make_media || { echo "clips.sh: ffmpeg could not make the inputs"; exit 1; }
echo "encoder: $encoder"
for input in k250.mp4 k2.mp4 k250.mov k250.3gp k250.mkv vp9.webm mpeg4.avi flv1.flv wmv2.wmv \
  mpeg2.mpg h264.ts ac3.m2ts vfr.mp4 shortvideo.mp4 flac96.mkv opus.mp4 rate.ts channels.ts; do
  row "$input" 5 7
done
row vfr.mp4 10 7
for input in flac96.mkv rate.ts channels.ts; do row "$input" 0 -; done
# Where the file's timeline is not the sound's own: an edit list, a codec's
# priming, sound that starts late, a clock that wraps, RealMedia.
row cut35.mp4 0 - 3.5
row cut35.mp4 5 7 3.5
row phone.3gp 0 -
row phone.3gp 5 7
row latesound.mp4 5 7
row latesound.mp4 2 -
row wrap.ts 5 7
row wrap.ts 0 -
row real.rm 5 7
for input in tone.m4a tone.aac tone.mp3 tone.flac tone.wav tone.ogg tone.opus tone.wma; do
  if [ $input = tone.aac ]; then row "$input" 0 - 0 0.0232; else row "$input" 0 -; fi
  row "$input" 5 7
done
echo "clips: $failed failed"
[ $failed -eq 0 ]
