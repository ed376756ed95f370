#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz (or the folder given) and runs each of them RUNS times (100000 unless set),
# starting from its corpus in fuzz/corpus/TARGET. What a run adds to a corpus goes to
# build-fuzz/corpus/TARGET, never into the repository; an input that breaks a target is saved as
# build-fuzz/TARGET-crash-* and fails the script. Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
runs=${RUNS:-100000}
targets=(first_line_fuzz entries_fuzz text_mode_fuzz path_display_fuzz byte_text_fuzz)

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DBUILD_TESTING=OFF -DZENDRA_BUILD_BENCHES=OFF -DZENDRA_SANITIZE=address,undefined \
    -DZENDRA_BUILD_FUZZERS=ON
cmake --build "$build" --target "${targets[@]}"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    echo "== $target: $runs runs"
    "$build/fuzz/$target" -runs="$runs" -max_len=8192 -print_final_stats=1 \
        -artifact_prefix="$build/$target-" "$build/corpus/$target" "fuzz/corpus/$target"
done
