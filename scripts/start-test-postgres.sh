#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server on 127.0.0.1 for the tests and prints the environment
# lines that point the tests at it. Usage: eval "$(scripts/start-test-postgres.sh DIR)"
set -euo pipefail
dir=${1:?folder}
port=${KALDO_TEST_PG_PORT:-55432}
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
run_as_postgres() { if [ "$(id -u)" -eq 0 ]; then su postgres -s /bin/bash -c "$*"; else bash -c "$*"; fi; }
mkdir -p "$dir"
[ "$(id -u)" -eq 0 ] && chown postgres "$dir"
if [ ! -f "$dir/data/PG_VERSION" ]; then
  run_as_postgres "'$bin/initdb' -D '$dir/data' -A trust -U postgres --no-sync -E UTF8 --locale=C.UTF-8" >/dev/null
fi
# One role signs in with a password (scram-sha-256), for the tests of a refused password; every
# other one is trusted.
if ! grep -q '^host all kaldo_mdp ' "$dir/data/pg_hba.conf"; then
  run_as_postgres "sed -i '1i host all kaldo_mdp 127.0.0.1/32 scram-sha-256' '$dir/data/pg_hba.conf'"
  run_as_postgres "'$bin/pg_ctl' -D '$dir/data' status" >/dev/null 2>&1 && run_as_postgres "'$bin/pg_ctl' -D '$dir/data' reload" >/dev/null
fi
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
if run_as_postgres "'$bin/pg_ctl' -D '$dir/data' status" >/dev/null 2>&1; then
  port=$(sed -n 4p "$dir/data/postmaster.pid")  # this folder's server is up already
else
  # another server may already hold the port: take the next free one
  tries=0
  while port_taken "$port"; do
    port=$((port + 1)); tries=$((tries + 1))
    [ "$tries" -lt 50 ] || { echo "no free port for PostgreSQL" >&2; exit 1; }
  done
  run_as_postgres "'$bin/pg_ctl' -D '$dir/data' -l '$dir/server.log' -w -o \"-p $port -k '$dir' -h 127.0.0.1 -c fsync=off\" start" >/dev/null
fi
# The server speaks French, as an agency's server may (the tests check that nothing reads its
# words); without the locale it speaks English and the tests that need French say they are skipped.
if locale -a 2>/dev/null | grep -qix 'fr_FR.utf-\?8'; then
  "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -qc "ALTER SYSTEM SET lc_messages = 'fr_FR.UTF-8'" -c "SELECT pg_reload_conf()" >/dev/null
fi
"$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -tAc "SELECT 1 FROM pg_database WHERE datname='kaldo_test'" | grep -q 1 ||
  "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -c "CREATE DATABASE kaldo_test" >/dev/null
echo "export KALDO_TEST_PG_HOST=127.0.0.1 KALDO_TEST_PG_PORT=$port KALDO_TEST_PG_USER=postgres KALDO_TEST_PG_PASSWORD= KALDO_TEST_PG_DB=kaldo_test"
