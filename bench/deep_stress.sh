#!/usr/bin/env bash
# zendra-cvs again and again over a deep working copy served by delayfs, a file system that waits
# at every request as NFS or SMB does, so that the walk goes on with many requests in flight:
# below the top a chain of 40 folders; each at depth 30 to 39 also holds 8 checkouts (a CVS folder
# and 3 temporaries each), 40 temporaries and 60 other files, every name padded to 100 characters;
# every folder is a checkout with two temporaries in its CVS folder (121 Roots, 882 temporaries).
#
#   bench/deep_stress.sh DELAYFS ZENDRA-CVS [DRY-RUNS] [REAL-RUNS] [DELAY-US] [JOBS]
#
# It prints, for DRY-RUNS runs of `set-root -n -j JOBS` (50, -j 16 by default), how many ended
# otherwise than with status 0 (a crash among them) and how many printed anything else than
# `set-root -n -j 1` did; then, for REAL-RUNS runs of `set-root -j JOBS` (10), each on a fresh copy
# of the tree, how many left a Root unchanged or a temporary of a rewrite behind. Status 1 when
# any run went wrong; 0, with a line saying so, where FUSE cannot be mounted here.
set -uo pipefail
delayfs=$1 program=$2 dryRuns=${3:-50} realRuns=${4:-10} delay=${5:-200} jobs=${6:-16}
work=$(mktemp -d)
point=$work/mnt
mounted=false
cleanup() {
    if $mounted; then fusermount3 -u "$point" 2>/dev/null || umount -l "$point" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

old=':pserver:old@h:/cvs'
new=':pserver:u@h:/cvs2'

make_tree() {
    python3 - "$1" "$old" <<'PY'
import os, sys
root, old = sys.argv[1], sys.argv[2]
def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
def checkout(folder):
    write(folder + "/CVS/Root", old + "\n")
    write(folder + "/CVS/Repository", "module\n")
    write(folder + "/CVS/Entries", "D\n")
    write(folder + "/CVS/.#.a", "x")
    write(folder + "/CVS/.#.b", "x")
pad = lambda name: name + "x" * (100 - len(name))
checkout(root)
folder = root
for depth in range(1, 41):
    folder += "/d%02d" % depth
    checkout(folder)
    if 30 <= depth <= 39:
        for i in range(8):
            leaf = folder + "/" + pad("leaf%d" % i)
            checkout(leaf)
            for t in range(3):
                write(leaf + "/" + pad(".#.t%d" % t), "x")
        for i in range(40):
            write(folder + "/" + pad(".#.temp%d" % i), "x")
        for i in range(60):
            write(folder + "/" + pad("file%d" % i), "text")
PY
}

mount_tree() {
    mkdir -p "$point"
    "$delayfs" --delay="$delay" -o default_permissions,max_threads=64,fsname=delayfs "$1" "$point" \
        2>"$work/delayfs.log" || return 1
    mounted=true
}

unmount_tree() {
    fusermount3 -u "$point" 2>/dev/null || umount -l "$point"
    mounted=false
}

mkdir -p "$work/source"
make_tree "$work/source/tree"
if ! mount_tree "$work/source"; then
    echo "FUSE cannot be mounted here: $(cat "$work/delayfs.log")"
    exit 0
fi

"$program" set-root -n -j 1 "$new" "$point/tree" >"$work/one.out" 2>&1
echo "set-root -n -j 1: $(grep -c '^Modified: ' "$work/one.out") Roots would change"
failed=0 differed=0
for ((run = 1; run <= dryRuns; run++)); do
    "$program" set-root -n -j "$jobs" "$new" "$point/tree" >"$work/many.out" 2>&1
    status=$?
    if [ "$status" -ne 0 ]; then
        failed=$((failed + 1))
        echo "  run $run: status $status"
    fi
    cmp -s "$work/one.out" "$work/many.out" || differed=$((differed + 1))
done
echo "set-root -n -j $jobs, $dryRuns runs at $delay µs a request: $failed ended with another status than 0, $differed printed otherwise than -j 1"
unmount_tree

bad=0
for ((run = 1; run <= realRuns; run++)); do
    rm -rf "$work/source/tree"
    make_tree "$work/source/tree"
    mount_tree "$work/source" || exit 1
    "$program" set-root -j "$jobs" "$new" "$point/tree" >"$work/real.out" 2>&1
    status=$?
    unmount_tree
    rewritten=$(find "$work/source/tree" -name Root -path '*/CVS/Root' -exec grep -lx -- "$new" {} + | wc -l)
    left=$(find "$work/source/tree" -name '.#.Root.*' | wc -l)
    if [ "$status" -ne 0 ] || [ "$rewritten" -ne 121 ] || [ "$left" -ne 0 ]; then
        bad=$((bad + 1))
        echo "  run $run: status $status, $rewritten of 121 Roots rewritten, $left temporaries left"
    fi
done
echo "set-root -j $jobs, $realRuns runs each on a fresh tree: $((realRuns - bad)) rewrote all 121 Roots and left nothing behind"
[ "$failed" -eq 0 ] && [ "$differed" -eq 0 ] && [ "$bad" -eq 0 ]
