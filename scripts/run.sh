#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -x build/release/shell/tonlark ]; then
  exec build/release/shell/tonlark "$@"
fi
echo "The application shell is not built yet; the libraries and tests are (run scripts/test.sh)."
