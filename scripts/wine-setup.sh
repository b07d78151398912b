#!/usr/bin/env bash
# Makes the locales (Chinese, and German for a Western code page) and the
# Wine prefix once, before tests run in parallel.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
for locale in zh_CN de_DE; do
  if [ ! -d "$LOCPATH/$locale.UTF-8" ]; then
    mkdir -p "$LOCPATH"
    localedef -i "$locale" -f UTF-8 "$LOCPATH/$locale.UTF-8" 2>/dev/null || [ -d "$LOCPATH/$locale.UTF-8" ]
  fi
done
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i >/dev/null 2>&1
  # A frame and caption for windows even without a window manager.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
  wineserver -w
fi
# No debugger for a program that crashes: Wine's would hold it stopped, for
# ever, where Windows ends it with its exception code (0xC0000005 for an
# access violation), which is what the tests of a crashing encoder look for.
if [ ! -f "$WINEPREFIX/.no-crash-debugger" ]; then
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f \
    >/dev/null 2>&1 && touch "$WINEPREFIX/.no-crash-debugger"
  wineserver -w
fi
