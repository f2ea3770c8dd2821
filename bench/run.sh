#!/usr/bin/env bash
# Builds the benchmark, then prints the table of figures: each of the
# program's operations beside the bare engine doing the same work.
# Usage: bench/run.sh [--quick] [--only=OP,...]
# Its data and every file it writes stay in $VELNARO_BENCH_DIR (default
# /tmp/velnaro-bench), kept between runs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/deps.sh test
bash scripts/build.sh velnaro-bench

source scripts/pgcluster.sh
trap 'pg_stop' EXIT
if ! pg_start; then
  echo "bench: PostgreSQL could not be started; its figures are left out" >&2
fi
export QT_QPA_PLATFORM=offscreen
build/bench/velnaro-bench run "${VELNARO_BENCH_DIR:-/tmp/velnaro-bench}" "$@"
