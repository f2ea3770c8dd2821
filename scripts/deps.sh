#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build and run velnaro.
# Usage: scripts/deps.sh [test]   ("test" adds what the test suite needs)
# Installing needs root or sudo; nothing is asked for when all is there.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  libsodium-dev libicu-dev libsqlite3-dev libpq-dev
  fonts-wqy-microhei qt6-translations-l10n xvfb xauth
)
# Alternatives: the first that is installed is enough. The tests only need
# LibreOffice to convert files headless; an office that has the desktop
# LibreOffice must keep it (the -nogui packages would replace it).
alternatives=()
if [[ "${1:-}" == "test" ]]; then
  packages+=(
    postgresql-15 sqlite3 python3 python3-xlrd python3-xlwt poppler-utils
  )
  alternatives+=(
    "libreoffice-calc-nogui libreoffice-calc"
    "libreoffice-writer-nogui libreoffice-writer"
  )
fi

installed() {
  [[ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true)" == "installed" ]]
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
for alt in "${alternatives[@]}"; do
  read -r nogui desktop <<<"$alt"
  if installed "$nogui" || installed "$desktop"; then
    continue
  fi
  # With the desktop LibreOffice present, add its own Calc or Writer.
  if installed libreoffice-core; then
    missing+=("$desktop")
  else
    missing+=("$nogui")
  fi
done

# Nothing to do: stay off the network so repeated runs are fast and work offline.
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "deps.sh: missing packages (${missing[*]}): installing them needs root or sudo, and neither is available" >&2
  exit 1
fi

# Runs apt-get; while another package manager (apt, unattended-upgrades, a
# software centre) holds its lock, waits for it instead of failing.
lock_wait=${VELNARO_APT_LOCK_WAIT:-600}
apt_get() {
  local err waited=0 rc
  err=$(mktemp)
  while :; do
    # sudo may drop the environment, so pass the variable through env.
    # stderr is shown as it comes and kept to see whether a lock stopped apt.
    set +e
    { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>&1 1>&3 3>&- | tee "$err" >&2; } 3>&1
    rc=${PIPESTATUS[0]}
    set -e
    if [[ $rc -ne 0 ]] && grep -qE 'Could not get lock|Unable to lock|Unable to acquire' "$err" \
      && [[ $waited -lt $lock_wait ]]; then
      [[ $waited -eq 0 ]] && echo "deps.sh: another package manager holds the package lock; waiting for it (up to ${lock_wait} s)" >&2
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    rm -f "$err"
    return "$rc"
  done
}

echo "deps.sh: installing ${missing[*]}"
if ! apt_get update; then
  echo "deps.sh: warning: apt-get update failed; trying the install with the current package lists" >&2
fi
apt_get install -y --no-install-recommends "${missing[@]}"
