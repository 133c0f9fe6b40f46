#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite: an optimised build,
# an AddressSanitizer/UBSan build, a ThreadSanitizer build of the concurrent tests, and a
# clang build of the fuzz targets that replays their corpus under libFuzzer.
# Exits non-zero when any build or test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc)
summary=()
status=0
for preset in release asan tsan fuzz; do
  echo "=== ${preset}: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== ${preset}: tests"
  log="build/${preset}/ctest.log"
  if ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"; then :; else status=1; fi
  summary+=("${preset}: $(grep -E 'tests passed|tests failed|No tests were found' "$log" | tail -1 || true)")
done

echo "=== summary"
printf '%s\n' "${summary[@]}"
passed=0; failed=0
for preset in release asan tsan fuzz; do
  line=$(grep -E 'tests failed out of' "build/${preset}/ctest.log" | tail -1 || true)
  if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1])); passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  elif ! grep -q 'No tests were found' "build/${preset}/ctest.log"; then
    status=1
  fi
done
echo "ctest: ${passed} passed, ${failed} failed"
exit "$status"
