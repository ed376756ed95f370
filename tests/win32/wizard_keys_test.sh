#!/usr/bin/env bash
# The wizard under Wine driven by real key presses on the virtual display (xdotool): a change of
# CVSROOT on a tree with several Roots and an absolute Repository, then the question after Alt+F4
# answered Yes; a cleanup, its log selected and copied by keys, Shift+click and the context menu
# (read back from the clipboard by CLIPBOARD_EXE), then Escape; a cleanup of a folder named in
# Cyrillic and Japanese, pasted. Checks the tree on the disk and that the program ends.
# Usage: wizard_keys_test.sh WINE_RUN WIZARD_EXE CLIPBOARD_EXE. Skips (77) without
# ZENDRA_WINE_DISPLAY.
set -u
run=$1
wizard=$2
clipboard=$3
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
# The clipboard's CF_TEXT, as a Win32 program reads it, into the file $1.
clip() { "$run" "$clipboard" > "$1" 2>/dev/null || : > "$1"; }
# Checks the copied text $2 (a file) against the whole log $1 (a file): with $3 "all", the same;
# with a number n, its first n lines; with "some", its first lines, at least 3 and not all.
# Every line ends in CR LF.
copied() {
    python3 - "$1" "$2" "$3" <<'PY' || fail "copied text ($3): $(od -c "$2" | head -5)"
import sys
whole, got, want = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), sys.argv[3]
lines = whole.split(b'\r\n')[:-1]
got_lines = got.split(b'\r\n')
assert got.endswith(b'\r\n') and b'\n' not in got.replace(b'\r\n', b''), got
got_lines = got_lines[:-1]
if want == 'all':
    assert got == whole
elif want == 'some':
    assert 3 <= len(got_lines) < len(lines) and got_lines == lines[:len(got_lines)], got
else:
    assert got_lines == lines[:int(want)], got
PY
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
for i in $(seq 40); do mkdir "$tree/clean/f$i"; done  # a log longer than its pane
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
    # The log has the keyboard once the run is over. Ctrl+A and Ctrl+C copy it whole, a line
    # each ending in CR LF.
    xdotool key --delay 200 ctrl+a ctrl+c
    sleep 0.5
    clip "$tree/all"
    grep -q "Deleted:.*\.#\.a\.c\.1\.2" "$tree/all" || fail "Ctrl+A, Ctrl+C: $(head -c 300 "$tree/all")"
    head -c 40 "$tree/all" | grep -q '^Starting deleting of temporary files:' || fail "the copy's start"
    # Home selects the first row alone, Shift+Down twice the two below it; Ctrl+Insert copies.
    xdotool key --delay 200 Home shift+Down shift+Down ctrl+Insert
    sleep 0.5
    clip "$tree/three" && copied "$tree/all" "$tree/three" 3
    # Shift+click in the middle of the pane selects from the first row to the row clicked.
    xdotool key --delay 200 Home
    xdotool mousemove --window "$window" 240 190 keydown shift click 1 keyup shift
    xdotool key --delay 200 ctrl+c
    sleep 0.5
    clip "$tree/some" && copied "$tree/all" "$tree/some" some
    # The context menu (Shift+F10): "Select All", then "Copy".
    xdotool key --delay 200 Home ctrl+c
    sleep 0.5
    clip "$tree/one" && copied "$tree/all" "$tree/one" 1
    xdotool key --delay 300 shift+F10 a
    sleep 0.5
    xdotool key --delay 300 shift+F10 c
    sleep 0.5
    clip "$tree/menu" && copied "$tree/all" "$tree/menu" all
    xdotool key Escape
    ended || fail "the wizard did not end on Escape"
fi

# A folder named in Cyrillic and Japanese, holding a temporary file named so: pasted into the
# folder's edit by Ctrl+V (xdotool types no character that the display's keyboard lacks into
# Wine), then cleaned.
mkdir -p "$tree/Проект/日本"
: > "$tree/Проект/日本/.#.файл.c.1.2"
: > "$tree/Проект/日本/keep.c"
if start; then
    printf '%s' "$(winpath "$tree/Проект/日本")" | "$run" "$clipboard" --set
    xdotool key --delay 200 alt+f ctrl+v shift+Tab Down Return
    for _ in $(seq 150); do
        [ -e "$tree/Проект/日本/.#.файл.c.1.2" ] || break
        sleep 0.2
    done
    [ ! -e "$tree/Проект/日本/.#.файл.c.1.2" ] || fail "the folder named in Cyrillic: not cleaned"
    [ -e "$tree/Проект/日本/keep.c" ] || fail "keep.c deleted"
    sleep 1
    xdotool key Escape
    ended || fail "the wizard did not end on Escape"
fi
exit $failed
