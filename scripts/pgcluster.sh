#!/usr/bin/env bash
# Throwaway PostgreSQL 15 cluster for the test suite; meant to be sourced.
set -euo pipefail

#   pg_start     init + start; exports VELNARO_PG_HOST/PORT/USER; non-zero on failure
#   pg_stop      stop (immediate) and remove the folder; safe to call repeatedly
#   pg_log_tail  print the end of the server log

PG_BIN=/usr/lib/postgresql/15/bin
PG_TMP=""

_pg_is_root() { [[ $(id -u) -eq 0 ]]; }

# PostgreSQL refuses to run as root, so as root everything runs as the postgres user.
# The cd keeps the server away from a working directory that user may not read.
_pg_as_owner() {
  if ! _pg_is_root; then
    (cd "$PG_TMP" && "$@")
  elif command -v runuser >/dev/null 2>&1; then
    (cd "$PG_TMP" && runuser -u postgres -- "$@")
  else
    local cmd
    cmd=$(printf '%q ' "$@")
    (cd "$PG_TMP" && su postgres -s /bin/sh -c "$cmd")
  fi
}

_pg_port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

_pg_free_port_from() {
  local p
  for ((p = $1; p < $1 + 200 && p < 65536; p++)); do
    if ! _pg_port_taken "$p"; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

_pg_initdb() {
  local common=(-D "$PG_TMP/data" --auth=trust -U postgres --encoding=UTF8)
  if _pg_as_owner "$PG_BIN/initdb" "${common[@]}" --locale=C.UTF-8 >"$PG_TMP/initdb.log" 2>&1; then
    return 0
  fi
  # C.UTF-8 may be missing on some systems; fall back to the plain C locale.
  rm -rf "$PG_TMP/data"
  _pg_as_owner "$PG_BIN/initdb" "${common[@]}" --no-locale >>"$PG_TMP/initdb.log" 2>&1
}

_pg_trust_loopback() {
  local hba="$PG_TMP/data/pg_hba.conf"
  local re='^[[:space:]]*host[[:space:]]+all[[:space:]]+all[[:space:]]+127\.0\.0\.1/32[[:space:]]+trust'
  grep -Eq "$re" "$hba" && return 0
  # First matching line wins, so the trust line goes on top. Rewriting in place keeps the owner.
  { echo "host all all 127.0.0.1/32 trust"; cat "$hba"; } >"$hba.new"
  cat "$hba.new" >"$hba"
  rm -f "$hba.new"
}

pg_start() {
  if [[ ! -x "$PG_BIN/initdb" || ! -x "$PG_BIN/pg_ctl" ]]; then
    echo "pgcluster: PostgreSQL 15 binaries not found in $PG_BIN" >&2
    return 1
  fi
  if _pg_is_root && ! id postgres >/dev/null 2>&1; then
    echo "pgcluster: running as root but there is no postgres user" >&2
    return 1
  fi
  # Under /tmp so the postgres user can reach it and the socket path stays short.
  PG_TMP=$(mktemp -d /tmp/velnaro-pg.XXXXXX) || return 1
  if _pg_is_root; then
    chown postgres: "$PG_TMP" || return 1
  fi

  if ! _pg_initdb; then
    echo "pgcluster: initdb failed:" >&2
    tail -n 20 "$PG_TMP/initdb.log" >&2 || true
    return 1
  fi
  _pg_trust_loopback || return 1

  local port=${VELNARO_PG_PORT:-55433} _
  for _ in 1 2 3; do
    if ! port=$(_pg_free_port_from "$port"); then
      echo "pgcluster: no free port found" >&2
      return 1
    fi
    if _pg_as_owner "$PG_BIN/pg_ctl" start -D "$PG_TMP/data" -w -l "$PG_TMP/log" \
      -o "-p $port -k $PG_TMP -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
      >/dev/null 2>&1; then
      export VELNARO_PG_HOST=127.0.0.1 VELNARO_PG_PORT=$port VELNARO_PG_USER=postgres
      echo "pgcluster: PostgreSQL 15 running on 127.0.0.1:$port (data in $PG_TMP)"
      return 0
    fi
    # Another process may have grabbed the port between the check and the bind.
    _pg_as_owner "$PG_BIN/pg_ctl" stop -D "$PG_TMP/data" -m immediate >/dev/null 2>&1 || true
    port=$((port + 1))
  done
  echo "pgcluster: the server did not start; log tail:" >&2
  pg_log_tail 50 >&2
  return 1
}

pg_log_tail() {
  if [[ -n "$PG_TMP" && -f "$PG_TMP/log" ]]; then
    tail -n "${1:-50}" "$PG_TMP/log"
  fi
}

pg_stop() {
  [[ -n "$PG_TMP" ]] || return 0
  if [[ -f "$PG_TMP/data/postmaster.pid" ]]; then
    _pg_as_owner "$PG_BIN/pg_ctl" stop -D "$PG_TMP/data" -m immediate >/dev/null 2>&1 || true
  fi
  rm -rf "$PG_TMP"
  PG_TMP=""
}
