#!/usr/bin/env bash
# Runs every test: the native and Linux tests, the same once more built with
# AddressSanitizer and UBSan, the fuzz targets for a few seconds each, then
# the Windows tests under Wine, each under a virtual display, and closes with
# one summary line.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/wine-setup.sh || { echo "wine setup failed"; exit 1; }

export QT_QPA_PLATFORM=offscreen
logs=$(mktemp -d)
status=0

echo "== Unit and Linux tests"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/linux --output-on-failure -j2 --timeout 600 2>&1 | tee "$logs/linux.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

echo "== Unit and Linux tests with AddressSanitizer and UBSan"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/linux-sanitize --output-on-failure -j2 --timeout 600 2>&1 | tee "$logs/sanitize.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

echo "== Fuzz targets, a few seconds each"
ctest --test-dir build/fuzz --output-on-failure --timeout 300 2>&1 | tee "$logs/fuzz.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

echo "== Windows tests under Wine"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  source scripts/wine-start.sh
  ctest --test-dir build/win32 --output-on-failure -j2 --timeout 600
  rc=$?
  wineserver -k 2>/dev/null
  exit $rc' 2>&1 | tee "$logs/win32.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

# ctest ends with "N% tests passed, F tests failed out of T".
passed=0
failed=0
for log in "$logs"/*.log; do
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    failed=$((failed + 1))  # a run that did not finish counts as a failure
    status=1
    continue
  fi
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + t - f))
  failed=$((failed + f))
done
rm -rf "$logs"
echo "all: $passed passed, $failed failed"
exit $status
