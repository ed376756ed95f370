#!/usr/bin/env bash
# Builds the engine, zendra-cvs, the wizard's core and their tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan (or the folder given) and runs those tests. A report of
# either sanitizer ends the program that made it, and so fails its test; a test that cannot run
# under a sanitizer skips itself there and says why. Warnings are errors. Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}

cmake -S . -B "$build" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DZENDRA_SANITIZE=address,undefined -DZENDRA_BUILD_BENCHES=OFF
cmake --build "$build" --target engine_test cli_test completion_test relocation_test zendra-cvs wizard_core_test
# Children started by the tests (zendra-cvs among them) take the same options.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j2 -R '^(engine|cli|wizard)\.'
