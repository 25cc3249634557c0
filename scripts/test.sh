#!/usr/bin/env bash
# The test command: sets up, builds everything and runs the whole suite, then runs it again under
# AddressSanitizer and UndefinedBehaviorSanitizer. The tests get a private D-Bus session bus.
set -euo pipefail
cd "$(dirname "$0")/.."

werror=()
[ "${CI:-}" = "true" ] && werror=(-DZORVO_WERROR=ON)

scripts/setup.sh build "${werror[@]}"
scripts/setup.sh build-sanitize -DZORVO_SANITIZE=ON -DZORVO_BENCH=OFF "${werror[@]}"

source scripts/private-bus.sh
trap 'kill "$bus_pid" 2>/dev/null || true' EXIT

jobs=$(nproc)
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 120
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 300
