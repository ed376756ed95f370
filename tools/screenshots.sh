#!/usr/bin/env bash
# Saves a PNG of each page of the wizard under docs/screenshots/, drawn offscreen (no display
# needed). Run from anywhere; BUILD names the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
if [ ! -f "$BUILD/build.ninja" ] && [ ! -f "$BUILD/Makefile" ]; then
    cmake -S . -B "$BUILD" -G Ninja >/dev/null
fi
cmake --build "$BUILD" --target screenshots
QT_QPA_PLATFORM=offscreen "$BUILD/tools/screenshots" docs/screenshots
