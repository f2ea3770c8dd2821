#!/usr/bin/env bash
# Builds velnaro and runs every test (SQLite and PostgreSQL) against a throwaway
# PostgreSQL 15 cluster. Exit code is ctest's.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/deps.sh test
bash scripts/build.sh

source scripts/pgcluster.sh
trap 'pg_stop' EXIT
trap 'pg_stop; trap - EXIT; exit 130' INT
trap 'pg_stop; trap - EXIT; exit 143' TERM

export QT_QPA_PLATFORM=offscreen
ci=false
[[ "${CI:-}" == "true" ]] && ci=true

pg_up=false
if pg_start; then
  pg_up=true
elif $ci; then
  echo "test.sh: PostgreSQL could not be started (required on CI)" >&2
  exit 1
else
  echo "test.sh: warning: PostgreSQL could not be started; PostgreSQL tests will be skipped" >&2
fi
if $ci; then
  export VELNARO_PG_REQUIRED=1
fi

set +e
ctest --test-dir build --output-on-failure -j"$(nproc)"
rc=$?
set -e

if [[ $rc -ne 0 ]] && $pg_up; then
  echo "---- PostgreSQL server log (tail) ----"
  pg_log_tail 80
fi
exit "$rc"
