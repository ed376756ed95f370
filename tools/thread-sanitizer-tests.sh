#!/usr/bin/env bash
# Builds the engine, zendra-cvs, the wizard's core and their tests with ThreadSanitizer in
# build-tsan (or the folder given) and runs those tests: among them the walks with many requests in
# flight over the real disk made slow (engine.*SlowRealDisk*), where folders are listed by one
# thread while others open their subfolders, and the wizard core's runs, whose stop flag the
# window's thread sets while the run's thread reads it. Any report of the sanitizer ends the
# program that made it, and so fails its test; a test that cannot run under a sanitizer skips
# itself there and says why. Warnings are errors. Run from anywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}

cmake -S . -B "$build" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DZENDRA_SANITIZE=thread -DZENDRA_BUILD_BENCHES=OFF
cmake --build "$build" --target engine_test cli_test completion_test relocation_test zendra-cvs \
    wizard_core_test
# Children started by the tests (zendra-cvs among them) take the same options.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$build" --output-on-failure -j2 -R '^(engine|cli|wizard)\.'
