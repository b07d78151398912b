# Sourced: the environment every Wine run of the project uses. A private
# prefix under build/, Chinese locale (ANSI code page 936), no Mono/Gecko.
_vorelda_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${VORELDA_WINEPREFIX:-$_vorelda_root/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
export LOCPATH="$_vorelda_root/build/locale"
# The shell warns while the locale is not made yet (wine-setup.sh makes it).
{ export LC_ALL=zh_CN.UTF-8; } 2>/dev/null
unset _vorelda_root
