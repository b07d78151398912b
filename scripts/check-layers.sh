#!/usr/bin/env bash
# Includes run one way between the rooms of src/:
#   window -> encoder -> mp3 -> system
# window: the window and its Start/Abort controller; encoder: driving the
# encoder; mp3: reading and rewriting MP3 files; system: the platform's
# services (processes, dialogs, text, names). A room may include its own
# headers and those of the rooms to its right, never those to its left.
# Prints every include that runs the other way and exits 1 if there is one.
set -uo pipefail
src=$(cd "${1:-$(dirname "$0")/../src}" && pwd)
rooms=(window encoder mp3 system)
status=0
for ((i = 1; i < ${#rooms[@]}; i++)); do
  dir=${rooms[$i]}
  for ((j = 0; j < i; j++)); do
    up=${rooms[$j]}
    if grep -Hn "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$up/" "$src/$dir"/* 2>/dev/null; then
      status=1
    fi
  done
done
# A folder under src/ that is not a room would be outside the check.
for d in "$src"/*/; do
  name=$(basename "$d")
  if [[ ! " ${rooms[*]} " == *" $name "* ]]; then
    echo "$d: a folder that is not one of the rooms (${rooms[*]})"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "layers: includes run window -> encoder -> mp3 -> system"
exit $status
