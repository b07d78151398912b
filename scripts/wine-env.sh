# Sourced: the environment every Wine run of the project uses. A private
# prefix under build/, Chinese locale (ANSI code page 936) unless
# VORELDA_WINE_LOCALE names another one that wine-setup.sh makes (de_DE.UTF-8:
# a Western system, code page 1252), no Mono/Gecko.
_vorelda_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${VORELDA_WINEPREFIX:-$_vorelda_root/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
export LOCPATH="$_vorelda_root/build/locale"
# The shell warns while the locale is not made yet (wine-setup.sh makes it).
{ export LC_ALL="${VORELDA_WINE_LOCALE:-zh_CN.UTF-8}"; } 2>/dev/null
unset _vorelda_root
