#!/usr/bin/env bash
# Configures and builds into ./build (or $KALDO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KALDO_BUILD_DIR:-build}
jobs=${KALDO_JOBS:-$(nproc)}
# A compiler cache, when the machine has one, lets several checkouts share their objects.
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Release without debug information by default: debug objects of the map code take several
# gigabytes, more than a small build machine has free. KALDO_BUILD_TYPE=RelWithDebInfo for gdb.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KALDO_BUILD_TYPE:-Release}" "${launcher[@]}" >/dev/null
# Extra arguments go to the build step, e.g. --target DUZEZEVA2018
cmake --build "$build" -j "$jobs" "$@"
