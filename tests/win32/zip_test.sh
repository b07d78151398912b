#!/usr/bin/env bash
# The portable zip, as a user gets it:
#   zip_test.sh ZIP VERSION DIR
# checks what it holds and unpacks it into DIR, where the window test then
# starts its vorelda.exe.
set -uo pipefail
zip=$1
version=$2
dir=$3
fail=0
check() {
  local label=$1
  shift
  if "$@"; then echo "ok: $label"; else echo "FAILED: $label"; fail=1; fi
}

check "the name carries the version" test "$(basename "$zip")" = "vorelda-$version-win32.zip"
check "it holds exactly its files" \
  test "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = "LICENSE.txt readme.txt vorelda.exe "
rm -rf "$dir"
mkdir -p "$dir"
unzip -q "$zip" -d "$dir" || { echo "FAILED: unzip"; exit 1; }

for text in readme.txt LICENSE.txt; do
  check "$text is Windows text: a byte order mark" \
    test "$(head -c 3 "$dir/$text" | od -An -tx1 | tr -d ' ')" = "efbbbf"
  check "$text is Windows text: every line ends in CRLF" \
    test "$(grep -c $'\r$' "$dir/$text")" = "$(wc -l <"$dir/$text")"
done
check "the readme says where mencoder.exe goes" grep -q 'mencoder.exe' "$dir/readme.txt"
check "the readme is in Chinese" grep -qP '[\x{4e00}-\x{9fff}]' "$dir/readme.txt"
check "the license is MIT" grep -q 'MIT License' "$dir/LICENSE.txt"
# The version resource holds the version as UTF-16 text, four numbers.
numbers=$version
while [ "$(tr -cd . <<<"$numbers" | wc -c)" -lt 3 ]; do numbers=$numbers.0; done
check "the version resource says $numbers" bash -c "strings -el '$dir/vorelda.exe' | grep -qxF '$numbers'"
exit $fail
