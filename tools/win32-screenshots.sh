#!/usr/bin/env bash
# Saves a PNG of each page of ZendraDUZozova.exe, run under Wine on a virtual display, under
# docs/screenshots-windows/, named as the pictures of the Linux wizard in docs/screenshots/
# (tools/screenshots.sh).
# The wizard is driven by key presses (xdotool) on a small working copy made on the spot; the
# running page on a larger one, shot while the run goes on. Xvfb keeps its screen in a file
# (-fbdir), which tools/xwd-to-png.py cuts to the window. Needs wine64, xvfb, xdotool; run from
# anywhere; BUILD names the Windows build folder (default: build-win), made as
# tools/windows-tests.sh makes it. LOGPIXELS=72 takes them at 72 dots per inch (a smaller dialog
# font, for which the window grows to hold its pages) into docs/screenshots-windows-72dpi/.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
BUILD=${BUILD:-build-win}
LOGPIXELS=${LOGPIXELS:-}
out=$top/docs/screenshots-windows${LOGPIXELS:+-${LOGPIXELS}dpi}
mkdir -p "$out"

if [ -z "${ZENDRA_SHOTS_DISPLAY:-}" ]; then
    if [ ! -f "$BUILD/build.ninja" ]; then
        cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
            -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
    fi
    cmake --build "$BUILD" --target ZendraDUZozova
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zendra-wine.XXXXXX")
    fb=$(mktemp -d "${TMPDIR:-/tmp}/zendra-fb.XXXXXX")
    export WINEPREFIX
    server_dir=$(printf 'server-%x-%x' "0x$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
    # Ends the Wine server of that prefix, then removes the prefix, its server's folder and the
    # screen's file.
    cleanup() {
        "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k >/dev/null 2>&1 || true
        rm -rf "$WINEPREFIX" "$fb"
        for dir in "${TMPDIR:-/tmp}"/wine-*/"$server_dir" "${TMPDIR:-/tmp}/.wine-$(id -u)/$server_dir"; do
            if [ -d "$dir" ]; then
                rm -rf "$dir"
                rmdir "$(dirname "$dir")" 2>/dev/null || true
            fi
        done
    }
    trap cleanup EXIT
    ZENDRA_SHOTS_FB=$fb xvfb-run -a -s "-screen 0 800x600x24 -fbdir $fb" \
        sh -c 'ZENDRA_SHOTS_DISPLAY=$DISPLAY exec "$0"' "$0"
    exit
fi

# Inside the virtual display.
export DISPLAY=$ZENDRA_SHOTS_DISPLAY ZENDRA_WINE_DISPLAY=$ZENDRA_SHOTS_DISPLAY
wizard=$BUILD/bin/ZendraDUZozova.exe
if [ -n "$LOGPIXELS" ]; then  # Wine's dots per inch, for the programs started from now on
    cmake/wine-run.sh reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$LOGPIXELS" /f \
        >/dev/null 2>&1
fi
base=/tmp/zendra-example-win32
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The working copy of the Linux pictures: four folders under one root, three temporary files.
rm -rf "$base"
trap 'rm -rf "$base"' EXIT
for dir in "" /src /src/net /doc; do
    mkdir -p "$base/project$dir/CVS"
    printf ':pserver:anna@cvs.example.org:/home/cvs\n' >"$base/project$dir/CVS/Root"
    printf 'D\n' >"$base/project$dir/CVS/Entries"
done
: >"$base/project/src/.#.main.c.1.4"
: >"$base/project/src/net/.#.socket.c.1.2"
: >"$base/project/doc/.#.manual.txt.1.9"
# A larger one, whose run lasts long enough to be shot.
for i in $(seq 3000); do
    mkdir -p "$base/large/m$i/CVS"
    printf ':pserver:anna@cvs.example.org:/home/cvs\n' >"$base/large/m$i/CVS/Root"
done
mkdir -p "$base/large/CVS"
printf ':pserver:anna@cvs.example.org:/home/cvs\n' >"$base/large/CVS/Root"
new=':pserver:anna@cvs.example.net:/srv/cvs'

# Starts the wizard and gives its window the focus; sets pid and window.
start() {
    cmake/wine-run.sh "$wizard" &
    pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^ZendraDUZozova$' | head -1)
    [ -n "$window" ] || { echo "no window" >&2; exit 1; }
    xdotool windowfocus --sync "$window"
    xdotool mousemove 799 599  # the pointer out of the pictures
    sleep 0.5
}
# Saves the window as it is on the screen.
shoot() {
    sleep "${2:-0.7}"
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    python3 tools/xwd-to-png.py "$ZENDRA_SHOTS_FB/Xvfb_screen0" "$out/$1" "$X" "$Y" "$WIDTH" "$HEIGHT"
    echo "$out/$1"
}
# Waits (bounded: three minutes, for a busy machine) until the condition holds.
until_true() {
    for _ in $(seq 900); do
        eval "$1" && return 0
        sleep 0.2
    done
    echo "timed out: $1" >&2
    exit 1
}
# Escape ends the wizard once no run goes on.
finish() {
    xdotool key Escape
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; return; }
        sleep 0.2
    done
    kill "$pid"
}

# A change of CVSROOT: Alt+F is the folder's mnemonic, Enter is "Next >>" on each page, and the
# new root's edit has the focus with its text selected.
start
xdotool key --delay 100 alt+f
xdotool type --delay 20 "$(winpath "$base/project")"
shoot 1-choose-operation.png
xdotool key --delay 300 Return
sleep 1
xdotool type --delay 20 "$new"
shoot 2-change-cvsroot-prepare.png
xdotool key Return
until_true '[ "$(cat "$base/project/CVS/Root")" = "$new" ]'
shoot 4-change-cvsroot-finished.png 1
finish

# The cleanup: Shift+Tab from the folder's edit reaches the operation list, Down chooses it.
start
xdotool key --delay 100 alt+f
xdotool type --delay 20 "$(winpath "$base/project")"
xdotool key --delay 200 shift+Tab Down
shoot 5-clean-choose.png
xdotool key Return
until_true '[ ! -e "$base/project/src/.#.main.c.1.4" ] && [ ! -e "$base/project/doc/.#.manual.txt.1.9" ]'
shoot 6-clean-finished.png 1
finish

# The running page, on the larger tree.
start
xdotool key --delay 100 alt+f
xdotool type --delay 20 "$(winpath "$base/large")"
xdotool key --delay 300 Return
sleep 1
xdotool type --delay 20 "$new"
xdotool key Return
shoot 3-change-cvsroot-running.png 0.8
until_true '[ "$(cat "$base/large/CVS/Root")" = "$new" ]'
sleep 1
finish
