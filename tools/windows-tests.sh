#!/usr/bin/env bash
# Cross-builds the engine, zendra-cvs and their tests for 64-bit Windows with MinGW-w64 and runs
# the tests under Wine, in a Wine prefix of their own made in a temporary folder and removed at
# the end. Before them, the four programs for 32-bit Windows (no tests: nothing 32-bit runs here)
# and their installer, read by tests/win32/installer_files_test.sh; the 64-bit installer carries
# that 32-bit plug-in library too. Warnings are errors. Fails when a build or a test fails. Run
# from anywhere; the builds go to build-win and build-win32 at the repository's top (or to the
# folder given and that name with 32 after it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
build32=${build}32

begin32=$SECONDS
cmake -S . -B "$build32" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
    -DBUILD_TESTING=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build32" --target installer  # the four programs and the 32-bit package
msi32=$(ls "$build32"/bin/ZendraCvsTools-x86-*.msi)
bash tests/win32/installer_files_test.sh "$PWD/$msi32" x86 "$PWD/$build32/bin/symbols"
echo "32-bit build and its checks: $((SECONDS - begin32)) s"

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zendra-wine.XXXXXX")
export WINEPREFIX
# The folder of the Wine server's socket, named after the prefix's device and inode.
server_dir=$(printf 'server-%x-%x' "0x$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
# Ends the Wine server of that prefix (and the programs of its own it runs), then removes the
# prefix and the server's folder.
cleanup() {
    "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    for dir in "${TMPDIR:-/tmp}"/wine-*/"$server_dir" "${TMPDIR:-/tmp}/.wine-$(id -u)/$server_dir"; do
        if [ -d "$dir" ]; then
            rm -rf "$dir"
            rmdir "$(dirname "$dir")" 2>/dev/null || true
        fi
    done
}
trap cleanup EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DZENDRA_PLUGIN32="$PWD/$build32/bin/ZendraVAVUVI.dll"
cmake --build "$build"
# Wine itself now and then ends a program with a page fault while its own services are still
# starting (seen on a busy machine, on tests that pass in the next run): a test that fails is run
# again, up to three times in all. A fault of the program fails all three.
# The windows' tests need a display: one virtual display (xvfb-run) serves the whole run, named to
# cmake/wine-run.sh by ZENDRA_WINE_DISPLAY, and to xdotool by DISPLAY. No window manager runs
# there.
xvfb-run -a -s '-screen 0 1280x1024x24' sh -c \
    'ZENDRA_WINE_DISPLAY=$DISPLAY exec ctest --test-dir "$0" --output-on-failure --repeat until-pass:3' \
    "$build"
