#!/bin/sh
# Runs a Windows program under Wine for CTest: the prefix that `./dev.sh windows` prepares
# (WINEPREFIX, else build-windows/wine beside this tree), the Russian locale, no debug chatter. Wine's own loader
# is not on PATH in Debian's packages.
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$here/build-windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Wine takes the user's locale, and with it the decimal separator, from glibc's.
export LC_ALL="${TRILAB_WINE_LOCALE:-ru_RU.UTF-8}"
exec /usr/lib/wine/wine64 "$@"
