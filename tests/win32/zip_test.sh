#!/usr/bin/env bash
# The portable zip, as a user gets it:
#   zip_test.sh ZIP VERSION DIR EPOCH
# checks what it holds and how (every entry dated EPOCH, the release's
# time) and unpacks it into DIR, where the window test then starts its
# vorelda.exe.
set -uo pipefail
zip=$1
version=$2
dir=$3
epoch=$4
fail=0
check() {
  local label=$1
  shift
  if "$@"; then echo "ok: $label"; else echo "FAILED: $label"; fail=1; fi
}

check "the name carries the version" test "$(basename "$zip")" = "vorelda-$version-win32.zip"
want="LICENSE.txt mencoder.exe mencoder/FFmpeg-LGPL-2.1.txt mencoder/LAME-LGPL-2.0.txt"
want="$want mencoder/MPlayer-GPL-2.0.txt mencoder/SOURCES.txt readme.txt vorelda.exe "
check "it holds exactly its files" test "$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')" = "$want"
# zip keeps times in 2-second steps.
stamp=$(TZ=UTC date -d "@$((epoch / 2 * 2))" +%Y%m%d.%H%M%S)
check "every entry is dated $stamp, the release's time" \
  test "$(zipinfo -T "$zip" | awk '/^-/ {print $(NF-1)}' | sort -u)" = "$stamp"
check "no entry carries extra fields (owner, Unix times)" \
  test "$(unzip -Z -v "$zip" | grep 'length of extra field:' | grep -vc ' 0 bytes')" = 0
rm -rf "$dir"
mkdir -p "$dir"
unzip -q "$zip" -d "$dir" || { echo "FAILED: unzip"; exit 1; }

for text in readme.txt LICENSE.txt mencoder/SOURCES.txt mencoder/MPlayer-GPL-2.0.txt; do
  check "$text is Windows text: a byte order mark" \
    test "$(head -c 3 "$dir/$text" | od -An -tx1 | tr -d ' ')" = "efbbbf"
  check "$text is Windows text: every line ends in CRLF" \
    test "$(grep -c $'\r$' "$dir/$text")" = "$(wc -l <"$dir/$text")"
done
check "the readme says the encoder comes along" grep -q 'mencoder.exe' "$dir/readme.txt"
check "the source note names the Debian packages" \
  bash -c "grep -q '^  mplayer ' '$dir/mencoder/SOURCES.txt' && grep -q '^  ffmpeg ' '$dir/mencoder/SOURCES.txt' && grep -q '^  lame ' '$dir/mencoder/SOURCES.txt'"
check "the encoder's licenses: GPL and LGPL" \
  bash -c "grep -q 'GNU GENERAL PUBLIC LICENSE' '$dir/mencoder/MPlayer-GPL-2.0.txt' && grep -q 'LESSER GENERAL PUBLIC' '$dir/mencoder/FFmpeg-LGPL-2.1.txt' && grep -qi 'GENERAL PUBLIC' '$dir/mencoder/LAME-LGPL-2.0.txt'"
# A static build: the encoder needs nothing beside it but Windows itself.
imports=$(i686-w64-mingw32-objdump -p "$dir/mencoder.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
check "mencoder.exe imports only system DLLs ($imports)" \
  bash -c "for d in $imports; do case \$d in kernel32.dll|msvcrt.dll|ws2_32.dll|winmm.dll|bcrypt.dll|user32.dll|advapi32.dll|shell32.dll|ole32.dll) ;; *) exit 1;; esac; done"
check "the readme is in Chinese" grep -qP '[\x{4e00}-\x{9fff}]' "$dir/readme.txt"
check "the license is MIT" grep -q 'MIT License' "$dir/LICENSE.txt"
# The version resource holds the version as UTF-16 text, four numbers.
numbers=$version
while [ "$(tr -cd . <<<"$numbers" | wc -c)" -lt 3 ]; do numbers=$numbers.0; done
check "the version resource says $numbers" bash -c "strings -el '$dir/vorelda.exe' | grep -qxF '$numbers'"
# Hardening: the stack protector (its message is in the program), ASLR
# and DEP, and no build time in the header.
pe=$(TZ=UTC i686-w64-mingw32-objdump -p "$dir/vorelda.exe")
check "vorelda.exe has the stack protector" grep -q 'stack smashing detected' "$dir/vorelda.exe"
for flag in DYNAMIC_BASE NX_COMPAT; do
  check "vorelda.exe is $flag" grep -qw "$flag" <<<"$pe"
done
check "vorelda.exe carries no time stamp" grep -q '^Time/Date.*1970' <<<"$pe"
exit $fail
