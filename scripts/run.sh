#!/usr/bin/env bash
# Installs dependencies, builds the program alone (not the tests or the
# benchmark), and starts velnaro (embedded SQLite database by default).
# Installing packages needs root or sudo; once they are there it needs neither.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/deps.sh
bash scripts/build.sh velnaro

if [[ -z "${DISPLAY:-}" ]]; then
  echo "run.sh: no DISPLAY is set, so velnaro starts under a virtual X server (xvfb-run)" >&2
  echo "run.sh: its window is not visible; run this from a desktop session (or set DISPLAY) to see it" >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/app/velnaro "$@"
fi
exec build/app/velnaro "$@"
