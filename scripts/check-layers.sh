#!/usr/bin/env bash
# Includes run one way between the subsystems: window -> encoder -> winsvc.
# Prints every include that runs the other way and exits 1 if there is one.
set -uo pipefail
src=$(cd "${1:-$(dirname "$0")/../src}" && pwd)
status=0
check() {  # FOLDER FORBIDDEN...
  local dir=$1
  shift
  for up in "$@"; do
    if grep -Hn "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$up/" "$src/$dir"/* 2>/dev/null; then
      status=1
    fi
  done
}
check winsvc encoder window
check encoder window
[ "$status" -eq 0 ] && echo "layers: includes run window -> encoder -> winsvc"
exit $status
