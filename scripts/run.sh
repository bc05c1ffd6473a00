#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it. The working folder is ./run (or
# $KALDO_WORK_DIR); when it holds no KaldoAppPath.ini, a demonstration data root is made there
# first and the path file pointed at it. Under no display, the program runs under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
bash scripts/install-deps.sh
bash scripts/build.sh --target DUZEZEVA2018 kaldo_demo
build=$top/${KALDO_BUILD_DIR:-build}
work=${KALDO_WORK_DIR:-$top/run}
mkdir -p "$work"
cd "$work"
if [ ! -f KaldoAppPath.ini ]; then
  "$build/kaldo_demo" --data-root "$work/DataKaldo" --owners "${KALDO_DEMO_OWNERS:-40}"
  printf '[PATH KALDO GEOMATIQUE]\n%s\n' "$work/DataKaldo" > KaldoAppPath.ini
fi
# No update server is configured for the demonstration: the marker skips the check.
[ -f Kaldo_no_live_update.txt ] || : > Kaldo_no_live_update.txt
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$build/DUZEZEVA2018" "$work/DataKaldo/Projet/"
fi
exec "$build/DUZEZEVA2018" "$work/DataKaldo/Projet/"
