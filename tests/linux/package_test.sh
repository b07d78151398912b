#!/usr/bin/env bash
# The Debian package, as a user gets it:
#   package_test.sh lint  DEB           lintian, the hardening of the program
#                                       and of its build log, and the desktop
#                                       entry and AppStream file checked by
#                                       their tools
#   package_test.sh files DEB BUILD VERSION
#                                       its files, fields and version, and
#                                       that `cmake --install` installs the same
#   package_test.sh runs  DEB SHOT.png  its program, extracted into a scratch
#                                       root, opens its window on the display
#   package_test.sh fonts DEB SOURCE_DIR SHOT.png
#                                       with only the fonts its Depends
#                                       brings, the window's texts have glyphs
set -uo pipefail
what=$1
deb=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # check "what" command...
  local label=$1
  shift
  if "$@"; then echo "ok: $label"; else echo "FAILED: $label"; fail=1; fi
}

dpkg-deb -x "$deb" "$work/root" || { echo "FAILED: dpkg-deb -x"; exit 1; }
app=org.vorelda.vorelda

# Starts the packaged program on the display as a desktop shows it (Qt's X11
# platform), with the environment given (NAME=VALUE...), and waits for its
# window to show: sets pid and window (empty if none came).
start_window() {
  # With two test suites sharing the display's server, a connection is now
  # and then refused: the program then ends at once, and is started again.
  local try
  for try in 1 2 3; do
    start_window_once "$@"
    [ -n "$window" ] && return
    grep -q 'could not connect to display' "$work/out" || return
    echo "the display refused the program (try $try); starting it again"
    sleep 1
  done
}

start_window_once() {
  env QT_QPA_PLATFORM=xcb HOME="$work/home" "$@" "$work/root/usr/bin/vorelda" >"$work/out" 2>&1 &
  pid=$!
  window=
  local id
  for _ in $(seq 1 300); do
    # Its own window: another test may show one with the same title.
    for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Vorelda"/ && / [0-9]+x[0-9]+\+/ {print $1}'); do
      if [ "$(xprop -id "$id" _NET_WM_PID 2>/dev/null | awk '{print $NF}')" = "$pid" ] &&
         xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
        window=$id
        return
      fi
    done
    kill -0 "$pid" 2>/dev/null || return
    sleep 0.1
  done
}

case $what in
lint)
  # Errors and warnings fail; no hardening tag, whatever its level.
  lintian -I --pedantic "$deb" >"$work/lintian" 2>&1
  check "lintian: no error or warning" lintian --fail-on error,warning "$deb"
  check "lintian: no hardening tag" bash -c "! grep hardening- '$work/lintian'"
  cat "$work/lintian"
  # The flags are checked where they are given, in the build's log, and
  # what they leave in the program. Not checked: control flow protection,
  # which no program linked on this Debian release gets (its C start files
  # carry no IBT/SHSTK note), and checked calls, which the program has no
  # call to need (see debian/vorelda.lintian-overrides).
  check "blhc: every compiler and linker call of the build had the flags" \
    blhc --all --debian "${deb%.deb}.build"
  check "hardening-check $app" \
    hardening-check --nocfprotection --nofortify "$work/root/usr/bin/vorelda"
  check "hardening-check of the packaged encoder" \
    hardening-check --nocfprotection --nofortify "$work/root/usr/lib/vorelda/mencoder"
  check "desktop-file-validate" \
    desktop-file-validate "$work/root/usr/share/applications/$app.desktop"
  check "appstreamcli validate" \
    appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app.metainfo.xml"
  ;;

files)
  build=$3
  version=$4
  listing() { (cd "$1" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\.||' | sort); }
  expected="$work/expected"
  {
    echo /usr/bin/vorelda
    echo /usr/lib/vorelda/mencoder
    echo /usr/share/applications/$app.desktop
    echo /usr/share/doc/vorelda/changelog.gz
    echo /usr/share/doc/vorelda/copyright
    for size in 16 22 24 32 48 64 128 256; do
      echo "/usr/share/icons/hicolor/${size}x${size}/apps/vorelda.png"
    done
    echo /usr/share/lintian/overrides/vorelda
    echo /usr/share/man/man1/vorelda.1.gz
    echo /usr/share/metainfo/$app.metainfo.xml
  } | sort >"$expected"
  listing "$work/root" >"$work/packaged"
  check "the package holds exactly its files" diff -u "$expected" "$work/packaged"

  # The same, less what only Debian reads.
  DESTDIR="$work/installed" cmake --install "$build" --prefix /usr >/dev/null
  listing "$work/installed" >"$work/installed.list"
  check "cmake --install installs the same files" \
    diff -u <(grep -v '^/usr/share/lintian/' "$work/packaged") "$work/installed.list"

  field() { dpkg-deb -f "$deb" "$1"; }
  check "Version is the project's" test "$(field Version)" = "$version"
  check "the file name carries the version" \
    test "$(basename "$deb")" = "vorelda_${version}_$(field Architecture).deb"
  depends=$(field Depends)
  # The encoder is the package's own: its libraries, not Debian's mencoder.
  for need in qt6-qpa-plugins libqt6widgets6 libc6 fonts-wqy-microhei libavcodec59 libmp3lame0; do
    check "Depends names $need ($depends)" grep -qE "(^|, )$need( |,|$)" <<<"$depends"
  done
  check "Depends does not name mencoder" bash -c "! grep -qE '(^|, )mencoder( |,|\$)' <<<'$depends'"
  check "the man page carries the version" \
    bash -c "zcat '$work/root/usr/share/man/man1/vorelda.1.gz' | grep -q '^\.TH VORELDA 1 .*vorelda $version'"
  check "the changelog carries the version" \
    bash -c "zcat '$work/root/usr/share/doc/vorelda/changelog.gz' | head -1 | grep -qF 'vorelda ($version)'"
  desktop="$work/root/usr/share/applications/$app.desktop"
  for line in 'Name=Vorelda' 'Exec=vorelda %F' 'Icon=vorelda' 'Categories=AudioVideo;.*' \
              'MimeType=.*video/mp4;.*' 'MimeType=.*video/x-flv;.*' 'MimeType=.*video/x-matroska;.*' \
              'MimeType=.*audio/mp4;.*' 'MimeType=.*audio/mpeg;.*' 'MimeType=.*audio/flac;.*'; do
    check "desktop entry: $line" grep -qx "$line" "$desktop"
  done
  check "desktop entry: a Chinese Comment" grep -qP '^Comment=.*[\x{4e00}-\x{9fff}]' "$desktop"
  # Every type it opens is named in the AppStream data as well.
  metainfo="$work/root/usr/share/metainfo/$app.metainfo.xml"
  for type in $(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' '); do
    check "metainfo names $type" grep -qF "<mediatype>$type</mediatype>" "$metainfo"
  done
  for size in 16 22 24 32 48 64 128 256; do
    png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/vorelda.png"
    check "icon ${size}x${size}" test "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}"
  done
  ;;

runs)
  shot=$3
  # Nothing but the package's files and the system's libraries.
  start_window
  check "the window shows" test -n "$window"
  if [ -n "$window" ]; then
    sleep 0.5
    check "a picture of it" timeout 60 import -window "$window" "$shot"
  fi
  check "the program was still running" kill "$pid"
  wait "$pid" 2>/dev/null
  [ "$fail" -eq 0 ] || cat "$work/out"
  ;;
fonts)
  src=$3
  shot=$4
  # A desktop with no Chinese font: fontconfig sees DejaVu, and then also
  # the fonts of the first font package the Depends names, which is what
  # apt installs where none of its alternatives is there yet.
  fontpkg=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -n 's/^ *\(fonts-[^ |]*\).*/\1/p' | head -n 1)
  check "Depends names a font package ($fontpkg)" test -n "$fontpkg"
  fontconfig() {  # fontconfig NAME PACKAGE...: a config seeing only their fonts
    local dir="$work/fonts-$1" p
    mkdir -p "$dir"
    shift
    for p in "$@"; do
      dpkg -L "$p" | grep -E '\.(ttf|ttc|otf)$' | xargs -r ln -sf -t "$dir"
    done
    printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
      "$dir" "$work/fontcache" >"$dir.conf"
    echo "$dir.conf"
  }
  bare=$(fontconfig bare fonts-dejavu-core)
  packaged=$(fontconfig packaged fonts-dejavu-core "$fontpkg")

  # Every Chinese character the Linux program's sources hold: its labels,
  # buttons, dialogs and status texts.
  find "$src/src" -type f \( -name '*.cpp' -o -name '*.h' \) ! -name '*_win32.*' -print0 |
    xargs -0 cat "$src/tests/common/status_texts.h" |
    LC_ALL=C.UTF-8 grep -aoP '[\x{3000}-\x{303f}\x{3400}-\x{9fff}\x{ff00}-\x{ffef}]' |
    sort -u >"$work/chars"
  check "the window's texts have $(wc -l <"$work/chars") Chinese characters" \
    test "$(wc -l <"$work/chars")" -gt 20
  charset=$(while read -r c; do printf '%x ' "'$c"; done <"$work/chars")
  covering() { FONTCONFIG_FILE=$1 fc-list ":charset=$charset" family | sort -u; }
  check "without the package's font no font holds them" test -z "$(covering "$bare")"
  check "the font of $fontpkg holds them all: $(covering "$packaged" | tr '\n' ' ')" \
    test -n "$(covering "$packaged")"

  # The window as the user sees it, once with each; boxes and glyphs
  # differ in hundreds of pixels, a blinking caret in a dozen.
  shoot() {  # shoot CONFIG OUT.png
    start_window FONTCONFIG_FILE="$1"
    [ -n "$window" ] && sleep 0.5 && timeout 60 import -window "$window" "$2"
    local rc=$?
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ "$rc" -eq 0 ] || cat "$work/out"
    return $rc
  }
  check "the window with DejaVu only" shoot "$bare" "$work/boxes.png"
  check "the window with $fontpkg" shoot "$packaged" "$shot"
  cp "$work/boxes.png" "${shot%.png}-boxes.png"
  differ=$(compare -metric AE "$work/boxes.png" "$shot" null: 2>&1)
  check "the texts are drawn, not boxes ($differ pixels differ)" test "${differ%%.*}" -gt 500 2>/dev/null
  ;;
*)
  echo "usage: package_test.sh lint|files|runs|fonts DEB ..."
  exit 2
  ;;
esac
exit $fail
