#!/usr/bin/env bash
# Configures and builds into ./build (or $KALDO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KALDO_BUILD_DIR:-build}
jobs=${KALDO_JOBS:-$(nproc)}
# A compiler cache, when the machine has one, lets several checkouts share their objects.
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# Extra arguments go to the build step, e.g. --target DUZEZEVA2018
cmake --build "$build" -j "$jobs" "$@"
