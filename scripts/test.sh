#!/usr/bin/env bash
# Runs every test: the native and Linux tests, then the Windows tests under
# Wine, all under one virtual display.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/wine-setup.sh || { echo "wine setup failed"; exit 1; }

export QT_QPA_PLATFORM=offscreen
status=0
echo "== Linux and unit tests"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/linux --output-on-failure -j2 --timeout 600 || status=1
echo "== Windows tests under Wine"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c 'source scripts/wine-env.sh; ctest --test-dir build/win32 --output-on-failure -j2 --timeout 600; rc=$?; wineserver -k 2>/dev/null; exit $rc' || status=1
exit $status
