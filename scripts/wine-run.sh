#!/usr/bin/env bash
# Runs a Windows program of the build under the project's Wine prefix.
# Wine's processes inherit the Unix descriptors of the process that starts
# them, so a process the program leaves behind would hold the caller's pipe
# (ctest's) open long after the program has exited. The output goes through
# a file instead, and is printed once the program is done.
source "$(dirname "$0")/wine-env.sh"
out=$(mktemp)
wine "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
