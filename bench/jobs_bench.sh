#!/bin/bash
# zendra-cvs clean and set-root at several -j, for one or more builds of the program side by
# side, on a tree made in FOLDER (a tmpfs, an ext4 mount, a delayfs mount...): prints the least
# and the median time of RUNS runs of each, and the futex calls per folder of one run of each
# (strace -f -c) where strace is installed; then, as a yardstick, the least and the median time
# of fdfind -j 16 (fd-find) and of find listing the same tree.
#
#   bench/jobs_bench.sh [--runs N] [--jobs 1,2,16] [--categories N] [--tree-only | --no-tree]
#                       [--cold] FOLDER [ZENDRA-CVS...]
#
# --cold drops the kernel's caches (as root: /proc/sys/vm/drop_caches) before every timed run,
# so that each reads the tree from the disk; the futex counts are then left out.
#
# The tree: N categories (default 100) of 200 packages, 21 entries each (about 420,000
# entries, 80,000 folders, 40,000 Root files), a temporary file in one package of ten. Each
# clean is preceded, untimed, by putting the temporary files back; the set-root runs go from
# the old root to the new one and back, each timed. --tree-only makes the tree and stops;
# --no-tree takes the tree already in FOLDER (one that delayfs mirrors, say). FUTEX_OPS (default
# "clean set-root") names the operations whose futex calls are counted.
set -euo pipefail
runs=5 jobs=1,2,16 categories=100 make=1 only=0 cold=0
while [[ $# -gt 0 && $1 == --* ]]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --categories) categories=$2; shift 2 ;;
        --tree-only) only=1; shift ;;
        --no-tree) make=0; shift ;;
        --cold) cold=1; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
folder=$1; shift
tree=$folder/tree
old=':pserver:anon@old.example.org:/cvs'
new=':ext:me@new.example.org:/srv/cvs'

if [[ $make == 1 ]]; then
    rm -rf "$tree"
    python3 - "$tree" "$categories" "$old" <<'PY'
import os, sys
tree, categories, root = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def put(path, text=""):
    with open(path, "w") as f: f.write(text)
def cvs(folder, repository):
    os.makedirs(folder + "/CVS")
    put(folder + "/CVS/Root", root + "\n")
    put(folder + "/CVS/Repository", repository + "\n")
    put(folder + "/CVS/Entries", "D\n")
cvs(tree, "ports")
for c in range(categories):
    category = "%s/cat%03d" % (tree, c)
    os.makedirs(category)
    for p in range(200):
        package = "%s/pkg%03d" % (category, p)
        cvs(package, "ports/cat%03d/pkg%03d" % (c, p))
        for name in ("Makefile", "distinfo", "pkg-descr", "pkg-plist", "Makefile.inc", "README", "DESCR"):
            put(package + "/" + name, "x\n")
        cvs(package + "/files", "ports/cat%03d/pkg%03d/files" % (c, p))
        for name in ("patch-a", "patch-b", "patch-c"):
            put(package + "/files/" + name, "x\n")
        if p % 10 == 0: put(package + "/.#.Makefile.1.2", "x\n")
PY
    find "$tree" -name '.#.*' > "$folder/temporaries"
fi
[[ $only == 1 ]] && exit 0
[[ -f $folder/temporaries ]] || find "$tree" -name '.#.*' > "$folder/temporaries"
folders=$(find "$tree" -type d | wc -l)
echo "tree: $(find "$tree" | wc -l) entries, $folders folders, $(wc -l < "$folder/temporaries") temporaries"

restore() { xargs -d '\n' touch < "$folder/temporaries"; }
# Prints the least and the median of the times on standard input.
stats() { sort -n | awk '{t[NR]=$1} END {printf "%8.3f %8.3f", t[1], (NR%2 ? t[(NR+1)/2] : (t[NR/2]+t[NR/2+1])/2)}'; }
drop() { [[ $cold == 1 ]] && { sync; echo 3 > /proc/sys/vm/drop_caches; }; return 0; }
timed() { local s e; drop; s=$(date +%s.%N); "$@" > /dev/null 2>&1 || true; e=$(date +%s.%N); echo "$e - $s" | bc; }
futexes() {
    [[ $cold == 0 ]] && command -v strace > /dev/null || { echo -; return; }
    strace -f --seccomp-bpf -c -e trace=futex -o "$folder/strace.out" "$@" > /dev/null 2>&1 || true
    awk -v f="$folders" '$NF=="futex" {c=$4} END {printf "%.3f", (c+0)/f}' "$folder/strace.out"
}

printf "%-44s %-8s %3s %8s %8s %s\n" program operation j least median futex/folder
for program in "$@"; do
    for j in ${jobs//,/ }; do
        : > "$folder/t"
        for ((r = 0; r < runs; r++)); do restore; timed "$program" clean -j "$j" "$tree" >> "$folder/t"; done
        restore
        f=-
        [[ " ${FUTEX_OPS:-clean set-root} " == *" clean "* ]] && f=$(futexes "$program" clean -n -j "$j" "$tree")
        printf "%-44s %-8s %3s %s %s\n" "$program" clean "$j" "$(stats < "$folder/t")" "$f"
        : > "$folder/t"
        for ((r = 0; r < runs; r++)); do
            timed "$program" set-root -j "$j" "$new" "$tree" >> "$folder/t"
            timed "$program" set-root -j "$j" "$old" "$tree" >> "$folder/t"
        done
        f=-
        if [[ " ${FUTEX_OPS:-clean set-root} " == *" set-root "* ]]; then
            f=$(futexes "$program" set-root -j "$j" "$new" "$tree")
            "$program" set-root -j 1 "$old" "$tree" > /dev/null 2>&1 || true
        fi
        printf "%-44s %-8s %3s %s %s\n" "$program" set-root "$j" "$(stats < "$folder/t")" "$f"
    done
done
# The yardsticks: listing the tree, every entry, hidden ones too.
listers=()
command -v fdfind > /dev/null && listers+=("fdfind -u -j 16 . $tree")
listers+=("find $tree")
for lister in "${listers[@]}"; do
    : > "$folder/t"
    for ((r = 0; r < runs; r++)); do timed $lister >> "$folder/t"; done
    printf "%-44s %-8s %3s %s -\n" "${lister%% *}" list "$([[ $lister == fdfind* ]] && echo 16 || echo 1)" "$(stats < "$folder/t")"
done
rm -f "$folder/t" "$folder/strace.out"
