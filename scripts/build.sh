#!/usr/bin/env bash
# Configures and builds into ./build (or $KALDO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KALDO_BUILD_DIR:-build}
jobs=${KALDO_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Extra arguments go to the build step, e.g. --target DUZEZEVA2018
cmake --build "$build" -j "$jobs" "$@"
