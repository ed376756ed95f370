#!/bin/sh
# Runs a Windows program of the cross build under Wine: the emulator of
# cmake/mingw-w64-x86_64.cmake, through which ctest runs the tests.
#
# Headless unless ZENDRA_WINE_DISPLAY names an X display for the windows (tools/windows-tests.sh
# names the virtual one it starts: a desktop's display is never used by chance), Wine's own
# diagnostics off, nothing fetched (no Mono, no Gecko), in the prefix WINEPREFIX names; without
# one, in a prefix of its own under the temporary folder, made on first use. The program's exit
# status is this script's.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/zendra-wine-$(id -u)}"
unset DISPLAY WAYLAND_DISPLAY
if [ -n "${ZENDRA_WINE_DISPLAY:-}" ]; then export DISPLAY="$ZENDRA_WINE_DISPLAY"; fi
# The ANSI code page 1252 of a Western European Windows, whatever the host's language: the tests
# name files with its letters.
export LC_ALL=C.UTF-8

# Wine's server, and the programs of its own that it starts with the first program (services,
# devices), would hold the caller's output open as long as they run: ctest would wait for them.
# They are started here apart from it, and serve every program of a test run; they end a minute
# after the last one.
wine=
for candidate in wine64 /usr/lib/wine/wine64; do
    if command -v "$candidate" >/dev/null 2>&1; then wine=$candidate && break; fi
done
if [ -z "$wine" ]; then
    echo "wine-run.sh: wine64 is not installed (Debian package wine64)" >&2
    exit 127
fi
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
"$server" -p60 </dev/null >/dev/null 2>&1 || true
"$wine" wineboot </dev/null >/dev/null 2>&1 || true
exec "$wine" "$@"
