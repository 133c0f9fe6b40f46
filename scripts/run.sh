#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tonlark
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no graphical display (DISPLAY and WAYLAND_DISPLAY are unset); start Tonlark from a desktop session." >&2
  exit 2
fi
exec build/release/shell/tonlark "$@"
