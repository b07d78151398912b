#!/usr/bin/env bash
# Makes the seed videos the encoder fuzzer mutates: 3 s of a test picture
# and a tone in each kind of file the program meets, small so that a flipped
# byte often lands in a header or an index rather than in picture data.
#   seeds.sh DIR [KIND...]   writes DIR/KIND.EXT, for every kind or the ones
#                            named; existing ones stay
# The kind (the name before the extension) is what the fuzzer reports by.
set -euo pipefail
dir=$1
shift
wanted=" $* "
mkdir -p "$dir"

# Same bytes on every run with the same ffmpeg: no version strings, no
# creation time, one thread.
common=(-nostdin -v error -y)
picture() { echo "testsrc=size=$1:rate=$2:duration=${3:-3}"; }
tone() { echo "sine=frequency=440:sample_rate=$1:duration=${2:-3}"; }

seed() {  # seed NAME.EXT PICTURE TONE [ffmpeg output options]
  local name=$1 pic=$2 snd=$3
  shift 3
  [ "$wanted" = "  " ] || [[ $wanted == *" ${name%.*} "* ]] || return 0
  [ -s "$dir/$name" ] && return 0
  ffmpeg "${common[@]}" -f lavfi -i "$pic" -f lavfi -i "$snd" "$@" -threads 1 \
    -map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact "$dir/.part-$name"
  mv "$dir/.part-$name" "$dir/$name"
}

small=$(picture 96x64 10)
x264=(-c:v libx264 -preset veryfast -crf 40 -g 10 -pix_fmt yuv420p)
seed mp4.mp4    "$small" "$(tone 22050)" "${x264[@]}" -c:a aac -b:a 24k -ac 1
seed mov.mov    "$small" "$(tone 22050)" "${x264[@]}" -c:a aac -b:a 24k -ac 1
seed 3gp.3gp    "$(picture 128x96 10)" "$(tone 8000)" -c:v h263 -q:v 20 -c:a aac -b:a 12k -ac 1
seed mkv.mkv    "$small" "$(tone 22050)" "${x264[@]}" -c:a libvorbis -q:a 0 -ac 1
seed webm.webm  "$small" "$(tone 22050)" -c:v libvpx -b:v 30k -g 10 -c:a libvorbis -q:a 0 -ac 1
seed ogg.ogg    "$small" "$(tone 22050)" -c:v libtheora -q:v 1 -g 10 -c:a libvorbis -q:a 0 -ac 1
seed avi-mpeg4.avi "$small" "$(tone 22050)" -c:v mpeg4 -q:v 20 -g 10 -c:a libmp3lame -b:a 24k -ac 1
seed avi-mjpeg.avi "$(picture 64x48 5)" "$(tone 8000)" -c:v mjpeg -q:v 20 -pix_fmt yuvj420p -c:a adpcm_ima_wav -ac 1
# DV has one frame size only; a few frames keep the file near a megabyte.
seed dv.dv      "$(picture 720x576 25 0.2)" "$(tone 48000 0.2)" -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 -f dv
seed asf.wmv    "$small" "$(tone 22050)" -c:v wmv2 -q:v 20 -g 10 -c:a wmav2 -b:a 24k -ac 1
seed flv.flv    "$small" "$(tone 22050)" -c:v flv1 -q:v 20 -g 10 -c:a libmp3lame -b:a 24k -ac 1
seed mpeg-ps.mpg "$(picture 96x64 25)" "$(tone 32000)" -c:v mpeg1video -q:v 20 -g 10 -c:a mp2 -b:a 32k -ac 1 -f mpeg
seed vob.vob    "$(picture 96x64 25)" "$(tone 48000)" -c:v mpeg2video -q:v 20 -g 10 -c:a ac3 -b:a 32k -ac 1 -f vob
seed ts.ts      "$small" "$(tone 22050)" "${x264[@]}" -c:a aac -b:a 24k -ac 1 -f mpegts
seed rm.rm      "$small" "$(tone 48000)" -c:v rv10 -q:v 20 -g 10 -c:a ac3 -b:a 32k -ac 1 -f rm
