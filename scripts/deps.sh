#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build and run velnaro.
# Usage: scripts/deps.sh [test]   ("test" adds what the test suite needs)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  libsodium-dev libicu-dev libsqlite3-dev libpq-dev
  fonts-wqy-microhei qt6-translations-l10n xvfb xauth
)
if [[ "${1:-}" == "test" ]]; then
  packages+=(
    postgresql-15 sqlite3 python3 python3-xlrd python3-xlwt poppler-utils
    libreoffice-calc-nogui libreoffice-writer-nogui
  )
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$p")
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
  echo "deps.sh: missing packages (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi

echo "deps.sh: installing ${missing[*]}"
# sudo may drop the environment, so pass the variable through env.
if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update; then
  echo "deps.sh: warning: apt-get update failed; trying the install with the current package lists" >&2
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"
