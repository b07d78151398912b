#!/usr/bin/env bash
# Builds the project's MEncoder from Debian's source packages, once per
# machine and target, and prints the folder that holds it:
#   build.sh win32   mencoder.exe for 32-bit Windows: MPlayer, FFmpeg and LAME
#                    built static with mingw-w64, FFmpeg's and LAME's
#                    assembly in, chosen at run time by the CPU
#   build.sh linux   mencoder for this Debian machine, linked against Debian's
#                    own FFmpeg and LAME libraries (their security updates
#                    reach it; the .deb's dependencies follow from them)
#   build.sh linux-asan  the same with AddressSanitizer and UBSan, unstripped,
#                    for fuzzing and for the tests of damaged videos (never
#                    shipped)
# Both are MPlayer's sources with the same patches (patches/).
# The folder (in the cache, outside any clone) holds the encoder, SOURCES.txt
# (the source packages and options), licenses/, source/ (the Debian source
# packages, this script and its patches: the encoder's corresponding source)
# and the build's log. It is named by a hash of this folder's files, so a
# change of a version, an option or a patch builds anew and everything else
# reuses the last build. The build itself runs in a folder beside it, whose
# path is the same on every machine with the same cache: the encoder's
# configuration text names it, and the same sources give the same exe.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
target=${1:-win32}
case $target in
  win32 | linux | linux-asan) ;;
  *) echo "usage: build.sh win32|linux|linux-asan" >&2; exit 2 ;;
esac

# The source packages: name, version, the suite that has them. MPlayer's
# packaging is not in the archive any more, only its upstream tarball, which
# is pinned by its hash below.
mplayer_version=2:1.5+svn38674-2
mplayer_suite=trixie
mplayer_orig=mplayer_1.5+svn38674.orig.tar.xz
mplayer_orig_sha256=789141b95de386c9b7ad9f0f28cd0c5b5071e77e3fab95f1d966387837722d57
ffmpeg_version=7:5.1.9-0+deb12u1
ffmpeg_suite=bookworm-security
lame_version=3.100-6
lame_suite=bookworm
mirror=http://deb.debian.org/debian
security_mirror=http://deb.debian.org/debian-security

host=i686-w64-mingw32

# Only what turning common videos into MP3 needs. Video decoders too: without
# them the probing reads megabytes to learn the video's parameters and the
# encoder's percentage starts at 100%.
audio_decoders="aac aac_fixed aac_latm mp1 mp1float mp2 mp2float mp3 mp3float ac3 ac3_fixed eac3
  vorbis opus wmav1 wmav2 wmapro wmavoice flac alac dca truehd mlp amrnb amrwb
  adpcm_ima_wav adpcm_ima_qt adpcm_ms adpcm_swf adpcm_g726
  pcm_s16le pcm_s16be pcm_s16le_planar pcm_u8 pcm_s24le pcm_s24be pcm_s32le pcm_f32le pcm_f64le
  pcm_alaw pcm_mulaw pcm_dvd pcm_bluray cook ra_144 ra_288 sipr atrac3"
video_decoders="h264 hevc mpeg4 h263 h263p flv vp6 vp6a vp6f vp8 vp9 mpeg1video mpeg2video
  mjpeg msmpeg4v1 msmpeg4v2 msmpeg4v3 wmv1 wmv2 wmv3 vc1 theora svq1 svq3 rawvideo cinepak
  indeo3 indeo5 prores dvvideo rv10 rv20 rv30 rv40"
parsers="aac aac_latm ac3 mpegaudio h264 hevc mpeg4video mpegvideo vc1 vorbis opus flac vp8 vp9
  dca mlp h263 mjpeg dvbsub dvdsub"
# Every file goes to libavformat (patches/10-*): each kind of file the
# encoder takes needs its demuxer here, RealMedia and DV too.
demuxers="flv live_flv mov matroska avi mpegps mpegts mpegvideo asf asf_o h264 hevc m4v mp3 aac
  ac3 eac3 wav ogg flac dts truehd rm dv"
bsfs="h264_mp4toannexb hevc_mp4toannexb aac_adtstoasc mpeg4_unpack_bframes vp9_superframe_split
  extract_extradata"

# LAME's configure sets no optimisation for this compiler: without -O2 (what
# Debian builds it with) the MP3 encoding, most of a conversion's time, runs
# four times slower.
lame_options=(--host=$host --enable-static --disable-shared --disable-frontend
  --disable-gtktest --disable-decoder --enable-nasm CFLAGS=-O2)
ffmpeg_options=(--enable-cross-compile --target-os=mingw32 --arch=x86 --cross-prefix=$host-
  --pkg-config=pkg-config --enable-static --disable-shared --disable-everything
  --disable-autodetect --disable-programs --disable-doc --disable-network --disable-avdevice
  --disable-avfilter --enable-swscale --enable-swresample --x86asmexe=nasm --disable-pthreads
  --enable-w32threads --enable-zlib --enable-protocol=file,pipe)
for x in $audio_decoders $video_decoders; do ffmpeg_options+=(--enable-decoder=$x); done
for x in $parsers; do ffmpeg_options+=(--enable-parser=$x); done
for x in $demuxers; do ffmpeg_options+=(--enable-demuxer=$x); done
for x in $bsfs; do ffmpeg_options+=(--enable-bsf=$x); done
# MEncoder alone, without the parts a sound-only conversion never uses.
mencoder_common=(--disable-mplayer --enable-mencoder --disable-ffmpeg_a --yasm=
  --enable-runtime-cpudetection --disable-gui --disable-networking
  --disable-iconv --disable-win32dll --disable-qtx --disable-real --disable-xanim
  --disable-vcd --disable-bluray --disable-dvdnav --disable-dvdread --disable-cdparanoia
  --disable-libcdio --disable-freetype --disable-fontconfig --disable-ass --disable-gif
  --disable-png --disable-mng --disable-jpeg --disable-liblzo --disable-libvorbis
  --disable-speex --disable-libopus --disable-mad --disable-mpg123 --disable-faac
  --disable-x264 --disable-xvid --disable-toolame --disable-twolame --disable-libdca
  --disable-liba52 --disable-musepack --disable-theora --disable-faad --disable-libdv
  --disable-vf-lavfi --disable-postproc --disable-libxml2 --disable-enca --disable-fribidi
  --disable-sdl --disable-gl --disable-openal --disable-unrarexec --disable-tv --disable-radio
  --disable-pvr --disable-dvb --disable-smb --disable-live --disable-nemesi --disable-librtmp
  --disable-vstream --disable-ftp --disable-inet6 --disable-menu --disable-caca --disable-aa)
# --target=i686-mingw32, not the compiler's triplet: configure would read
# "w64" as the system's name and build no Windows code.
mencoder_options=(--enable-cross-compile --target=i686-mingw32 --cc=$host-gcc --host-cc=gcc
  --windres=$host-windres --ar=$host-ar --ranlib=$host-ranlib --nm=$host-nm
  --enable-static --disable-pthreads --disable-direct3d --disable-directx
  --disable-win32waveout "${mencoder_common[@]}")
# On Linux FFmpeg and LAME are Debian's shared libraries, found by pkg-config.
mencoder_linux_options=(--enable-mp3lame --disable-termcap --disable-x11 --disable-xv --disable-alsa
  --disable-ossaudio --disable-pulse --disable-jack --disable-esd --disable-arts --disable-nas
  --disable-vdpau --disable-fbdev --disable-v4l2
  --disable-lirc --disable-lircc --disable-joystick "${mencoder_common[@]}")

key=$( (echo "$target"; cat "$here/build.sh" "$here"/patches/*.patch) | sha256sum | cut -c1-16)
if [ "$(id -u)" -eq 0 ]; then default_cache=/var/cache/vorelda; else default_cache=${XDG_CACHE_HOME:-$HOME/.cache}/vorelda; fi
cache=${VORELDA_CACHE:-$default_cache}
out=$cache/mencoder-$target-$key

if [ -f "$out/done" ]; then
  echo "$out"
  exit 0
fi

work=$out.build
mkdir -p "$cache"
exec 9>"$cache/mencoder-$target.lock"
flock 9
if [ -f "$out/done" ]; then  # another build finished it while this one waited
  echo "$out"
  exit 0
fi

rm -rf "$work"
mkdir -p "$work"
log=$work/build.log
: >"$log"
say() { echo "mencoder ($target): $*" >&2; }
step() {  # step NAME COMMAND...: runs with the output in the log
  say "$1"
  shift
  if ! "$@" >>"$log" 2>&1; then
    say "failed: $*"
    tail -n 40 "$log" >&2
    exit 1
  fi
}
started=$(date +%s)
say "building once for this machine (a few minutes); log in $log"

# The sources, through apt with a configuration of its own: the machine's
# apt sources stay as they are.
apt=$work/apt
rm -rf "$apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$work/dl"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt/sources.list" <<EOF
deb-src [signed-by=$keyring] $mirror bookworm main
deb-src [signed-by=$keyring] $security_mirror bookworm-security main
deb-src [signed-by=$keyring] $mirror $mplayer_suite main
EOF
aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
  -o APT::Sandbox::User=root)
step "fetching the source index" apt-get "${aptopts[@]}" update
cd "$work/dl"
if [ "$target" = win32 ]; then
  step "fetching ffmpeg $ffmpeg_version and lame $lame_version" \
    apt-get "${aptopts[@]}" source --download-only "ffmpeg=$ffmpeg_version" "lame=$lame_version"
fi
# apt checks each file against the signed index; MPlayer's .dsc and packaging
# are gone from the archive, so only its tarball comes, and is checked here.
say "fetching mplayer $mplayer_version ($mplayer_orig)"
apt-get "${aptopts[@]}" source --download-only "mplayer=$mplayer_version" >>"$log" 2>&1 || true
if ! echo "$mplayer_orig_sha256  $mplayer_orig" | sha256sum -c --status; then
  say "the tarball $mplayer_orig did not come, or is not the one pinned here"
  exit 1
fi

src=$work/src
prefix=$work/prefix
rm -rf "$src" "$prefix"
mkdir -p "$src"
step "unpacking mplayer" tar -xf "$mplayer_orig" -C "$src"
mv "$src"/mplayer-* "$src/mplayer"
for p in "$here"/patches/*.patch; do
  step "applying $(basename "$p")" patch -d "$src/mplayer" -p1 -i "$p"
done
jobs=$(nproc)
tmp=$out.tmp
rm -rf "$tmp"
mkdir -p "$tmp/licenses" "$tmp/source/patches"

if [ "$target" = win32 ]; then
  ffmpeg_dsc=$(ls ffmpeg_*.dsc)
  lame_dsc=$(ls lame_*.dsc)
  step "unpacking ffmpeg" dpkg-source -x "$ffmpeg_dsc" "$src/ffmpeg"
  step "unpacking lame" dpkg-source -x "$lame_dsc" "$src/lame"

  cd "$src/lame"
  step "configuring lame" ./configure --prefix="$prefix" "${lame_options[@]}"
  step "building lame" make -j"$jobs"
  step "installing lame" make install

  cd "$src/ffmpeg"
  step "configuring ffmpeg" ./configure --prefix="$prefix" "${ffmpeg_options[@]}"
  step "building ffmpeg" make -j"$jobs"
  step "installing ffmpeg" make install

  cd "$src/mplayer"
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
  step "configuring mencoder" ./configure "${mencoder_options[@]}" \
    --extra-cflags="-I$prefix/include" --extra-ldflags="-L$prefix/lib -static -Wl,--no-insert-timestamp" \
    --extra-libs="-lws2_32 -lbcrypt"
  # codec-cfg is a tool built for this machine during the build; it reads
  # FFmpeg's headers too.
  echo "HOSTCFLAGS += -I$prefix/include" >>config.mak
  step "building mencoder" make -j"$jobs" mencoder.exe
  # strip would write the time into the PE header; 0 leaves it without one.
  SOURCE_DATE_EPOCH=0 $host-strip -o "$tmp/mencoder.exe" mencoder.exe
  cp "$src/ffmpeg/COPYING.LGPLv2.1" "$tmp/licenses/FFmpeg-LGPL-2.1.txt"
  cp "$src/lame/COPYING" "$tmp/licenses/LAME-LGPL-2.0.txt"
  cp "$work/dl"/ffmpeg_* "$work/dl"/lame_* "$tmp/source/"
  built_with="mencoder.exe: MEncoder for 32-bit Windows, built with $($host-gcc --version | head -n 1)"
  configure_lines=("lame configure: ${lame_options[*]}" "ffmpeg configure: ${ffmpeg_options[*]}"
    "mplayer configure: ${mencoder_options[*]}")
  libraries=("  ffmpeg  $ffmpeg_version ($ffmpeg_suite)" "  lame    $lame_version ($lame_suite)")
elif [ "$target" = linux-asan ]; then
  cd "$src/mplayer"
  # Frame pointers and little optimisation for readable reports. Leaks are
  # not looked for: the encoder leaves its memory to the exit, and a leak
  # report from one of configure's test programs would read as a failed check.
  # Shifts into the sign bit are left alone: MPlayer builds its four-letter
  # codes that way in case labels, which then stop being constants.
  export ASAN_OPTIONS=detect_leaks=0
  asan_flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize=shift-base"
  step "configuring mencoder" ./configure "${mencoder_linux_options[@]}" \
    --extra-cflags="$asan_flags" --extra-ldflags="-fsanitize=address,undefined -Wl,--as-needed"
  step "building mencoder" make -j"$jobs" mencoder
  cp mencoder "$tmp/mencoder"
  built_with="mencoder: MEncoder for Linux ($(dpkg --print-architecture)) with AddressSanitizer and UBSan, built with $(gcc --version | head -n 1)"
  configure_lines=("mplayer configure: ${mencoder_linux_options[*]} --extra-cflags=$asan_flags")
  libraries=("  FFmpeg and LAME: Debian's shared libraries $(dpkg-query -W -f='${Package} ${Version}, ' libavcodec-dev libmp3lame-dev | sed 's/, $//')")
else
  cd "$src/mplayer"
  # Debian's hardening flags, as a package build would pass them.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  step "configuring mencoder" ./configure "${mencoder_linux_options[@]}" \
    --extra-cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
    --extra-ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,--as-needed"
  step "building mencoder" make -j"$jobs" mencoder
  strip -o "$tmp/mencoder" mencoder
  built_with="mencoder: MEncoder for Linux ($(dpkg --print-architecture)), built with $(gcc --version | head -n 1)"
  configure_lines=("mplayer configure: ${mencoder_linux_options[*]}")
  libraries=("  FFmpeg and LAME: Debian's shared libraries $(dpkg-query -W -f='${Package} ${Version}, ' libavcodec-dev libmp3lame-dev | sed 's/, $//')")
fi
grep -E '^(Enabled|Disabled) optional drivers|mp3lame|libavcodec' "$log" | tail -n 20 >>"$log" || true

# The result, put together beside the cache entry and then moved into place.
cp "$src/mplayer/LICENSE" "$tmp/licenses/MPlayer-GPL-2.0.txt" 2>/dev/null ||
  cp "$src/mplayer/Copyright" "$tmp/licenses/MPlayer-GPL-2.0.txt"
cp "$work/dl/$mplayer_orig" "$tmp/source/"
cp "$here/build.sh" "$tmp/source/"
cp "$here"/patches/*.patch "$tmp/source/patches/"
{
  echo "$built_with"
  echo
  echo "Debian source packages:"
  echo "  mplayer $mplayer_version ($mplayer_suite; upstream tarball $mplayer_orig, sha256 $mplayer_orig_sha256)"
  printf '%s\n' "${libraries[@]}"
  echo
  echo "Changes to MPlayer's source:"
  for p in "$here"/patches/*.patch; do echo "  $(basename "$p"): $(head -n 1 "$p")"; done
  echo
  printf '%s\n' "${configure_lines[@]}"
} >"$tmp/SOURCES.txt"
echo "$(( $(date +%s) - started ))" >"$tmp/build-seconds"
cp "$log" "$tmp/build.log"
touch "$tmp/done"
rm -rf "$out"
mv "$tmp" "$out"
rm -rf "$work"
say "built in $(cat "$out/build-seconds")s: $out"
echo "$out"
