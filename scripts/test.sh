#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test without a screen, the
# PostgreSQL tests against a server started here on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
df -h . /tmp 2>/dev/null || true
bash scripts/build.sh
build=${KALDO_BUILD_DIR:-build}
pgdir=$(mktemp -d /tmp/kaldo-pg.XXXXXX)
stop_pg() {
  bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
  if [ "$(id -u)" -eq 0 ]; then su postgres -s /bin/bash -c "'$bin/pg_ctl' -D '$pgdir/data' -m fast stop" >/dev/null 2>&1 || true
  else "$bin/pg_ctl" -D "$pgdir/data" -m fast stop >/dev/null 2>&1 || true; fi
  rm -rf "$pgdir"
}
trap stop_pg EXIT
if env_lines=$(bash scripts/start-test-postgres.sh "$pgdir" 2>"$pgdir.err"); then
  eval "$(echo "$env_lines" | grep KALDO_TEST_PG_HOST)"
else
  echo "PostgreSQL could not be started; its tests will be skipped:" >&2
  cat "$pgdir.err" >&2 || true
fi
rm -f "$pgdir.err"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "${KALDO_TEST_JOBS:-$(nproc)}" --timeout 600
