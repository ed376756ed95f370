#!/usr/bin/env bash
# The wizard under Wine driven by real key presses on the virtual display (xdotool): a change of
# CVSROOT on a tree with several Roots and an absolute Repository, then the question after Alt+F4
# answered Yes; a cleanup, then Escape. Checks the tree on the disk and that the program ends.
# Usage: wizard_keys_test.sh WINE_RUN WIZARD_EXE. Skips (77) without ZENDRA_WINE_DISPLAY.
set -u
run=$1
wizard=$2
if [ -z "${ZENDRA_WINE_DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
    echo "no display for Wine (tools/windows-tests.sh gives one), or no xdotool"
    exit 77
fi
export DISPLAY=$ZENDRA_WINE_DISPLAY
tree=$(mktemp -d "${TMPDIR:-/tmp}/zendra-keys.XXXXXX")
trap 'rm -rf "$tree"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Starts the wizard, gives its window the focus; sets pid and window.
start() {
    "$run" "$wizard" &
    pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^ZendraDUZozova$' | head -1)
    [ -n "$window" ] || { fail "no window"; return 1; }
    xdotool windowfocus --sync "$window"
    sleep 0.5
}
# Waits (bounded) for the program's end.
ended() {
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid"; return 0; }
        sleep 0.2
    done
    kill "$pid"
    return 1
}
# Waits (bounded) until the file holds the text.
holds() {
    for _ in $(seq 300); do
        [ "$(cat "$1" 2>/dev/null)" = "$2" ] && return 0
        sleep 0.2
    done
    return 1
}

old=':pserver:old@cvs.example.org:/cvs'
new=':pserver:new@cvs.example.org:/srv/cvs'  # the path moves too
mkdir -p "$tree/wc/CVS" "$tree/wc/a/CVS" "$tree/wc/a/b/CVS" "$tree/wc/other/CVS"
printf '%s\n' "$old" > "$tree/wc/CVS/Root"
printf '%s\n' "$old" > "$tree/wc/a/CVS/Root"
printf '%s\n' "$old" > "$tree/wc/a/b/CVS/Root"
printf '/cvs/mod/a/b\n' > "$tree/wc/a/b/CVS/Repository"
printf ':ext:someone@elsewhere.org:/x\n' > "$tree/wc/other/CVS/Root"

# A change of CVSROOT: Alt+F is the folder's mnemonic, Enter is "Next >>" on each page; the new
# root's edit has the focus with its text selected, so typing replaces it.
if start; then
    xdotool key --delay 100 alt+f
    xdotool type --delay 30 "$(winpath "$tree/wc")"
    xdotool key --delay 300 Return
    sleep 1
    xdotool type --delay 30 "$new"
    xdotool key Return
    for root in CVS a/CVS a/b/CVS; do
        holds "$tree/wc/$root/Root" "$new" || fail "$root/Root: $(cat "$tree/wc/$root/Root")"
    done
    [ "$(cat "$tree/wc/other/CVS/Root")" = ":ext:someone@elsewhere.org:/x" ] || fail "other/CVS/Root changed"
    [ "$(cat "$tree/wc/a/b/CVS/Repository")" = "/srv/cvs/mod/a/b" ] ||
        fail "a/b/CVS/Repository: $(cat "$tree/wc/a/b/CVS/Repository")"
    sleep 1
    # Alt+F4 asks "Quit CVS tools?"; Y answers Yes.
    xdotool key alt+F4
    question=$(timeout 20 xdotool search --sync --onlyvisible --name '^Request$' | head -1)
    if [ -n "$question" ]; then
        xdotool windowfocus --sync "$question"
        xdotool key y
    else
        fail "no question after Alt+F4"
    fi
    ended || fail "the wizard did not end after Yes"
fi

# A cleanup: from the folder's edit, Shift+Tab reaches the operation list, Down chooses the
# cleanup, Enter runs it; Escape then ends the program at once.
mkdir -p "$tree/clean/sub"
: > "$tree/clean/.#.a.c.1.2"
: > "$tree/clean/sub/.#.b.c.1.1"
: > "$tree/clean/sub/keep.c"
if start; then
    xdotool key --delay 100 alt+f
    xdotool type --delay 30 "$(winpath "$tree/clean")"
    xdotool key --delay 200 shift+Tab Down Return
    for _ in $(seq 300); do
        [ -e "$tree/clean/.#.a.c.1.2" ] || [ -e "$tree/clean/sub/.#.b.c.1.1" ] || break
        sleep 0.2
    done
    [ ! -e "$tree/clean/.#.a.c.1.2" ] && [ ! -e "$tree/clean/sub/.#.b.c.1.1" ] || fail "temporary files left"
    [ -e "$tree/clean/sub/keep.c" ] || fail "keep.c deleted"
    sleep 1
    xdotool key Escape
    ended || fail "the wizard did not end on Escape"
fi
exit $failed
