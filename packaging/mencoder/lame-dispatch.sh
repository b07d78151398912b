#!/usr/bin/env bash
# lame-dispatch.sh HOST SYMS X87.a SSE2.a OUT.a
# One libmp3lame.a holding two builds of LAME: one for the x87 FPU, which
# every 32-bit x86 CPU has, and one for SSE2. Each build's global names get a
# prefix of their own; every function of LAME's API becomes a jump to one of
# the two, chosen once, on the first call, by whether the CPU has SSE2. A jump
# leaves the caller's arguments and the callee's result as they are.
set -euo pipefail
host=$1 syms=$(realpath "$2") x87=$(realpath "$3") sse2=$(realpath "$4") out=$(realpath -m "$5")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy() {  # copy ARCHIVE PREFIX: the archive's members, their globals renamed
  local lib=$1 prefix=$2 o
  $host-nm -g --defined-only "$lib" | awk 'NF == 3 && $3 ~ /^_/ {print $3}' | sort -u |
    awk -v p="$prefix" '{ print $1, "_" p substr($1, 2) }' >"$work/$prefix.map"
  mkdir "$work/$prefix"
  (cd "$work/$prefix" && $host-ar x "$lib")
  for o in "$work/$prefix"/*.o; do
    $host-objcopy --redefine-syms="$work/$prefix.map" "$o" "$work/objs/$prefix${o##*/}"
  done
}
mkdir "$work/objs"
copy "$x87" lame87_
copy "$sse2" lamesse2_

# The API: the names LAME exports that this build defines as code.
$host-nm -g --defined-only "$x87" | awk 'NF == 3 && $2 == "T" {print substr($3, 2)}' | sort -u >"$work/code"
grep -E '^[A-Za-z_][A-Za-z0-9_]*$' "$syms" | sort -u | comm -12 - "$work/code" >"$work/api"
[ -s "$work/api" ] || { echo "lame-dispatch: no API functions found" >&2; exit 1; }

cat >"$work/objs/pick.c" <<'C'
#include <windows.h>
/* 0 until the first call, then 1 (x87) or 2 (SSE2). */
int vorelda_lame_build;
int vorelda_lame_pick(void) {
  vorelda_lame_build = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? 2 : 1;
  return vorelda_lame_build;
}
C
{
  echo "  .text"
  while read -r f; do
    cat <<S
  .globl _$f
  .def _$f; .scl 2; .type 32; .endef
_$f:
  movl _vorelda_lame_build, %eax
  testl %eax, %eax
  jnz 1f
  call _vorelda_lame_pick
1:
  cmpl \$2, %eax
  je _lamesse2_$f
  jmp _lame87_$f
S
  done <"$work/api"
} >"$work/objs/jumps.s"
$host-gcc -O2 -c "$work/objs/pick.c" -o "$work/objs/pick.o"
$host-gcc -c "$work/objs/jumps.s" -o "$work/objs/jumps.o"
rm -f "$out"
$host-ar rcs "$out" "$work"/objs/*.o
echo "lame-dispatch: $(wc -l <"$work/api") API functions, each a jump to the x87 or the SSE2 build" >&2
