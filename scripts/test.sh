#!/usr/bin/env bash
# The test command: sets up and builds, runs the whole suite, then builds and runs it again under
# AddressSanitizer and UndefinedBehaviorSanitizer. Each test executable runs whole, in random order
# and twice over. The fuzz corpus is replayed under the sanitizers only, and the benchmarks are
# built in the plain build only, so nothing is built twice. The tests get a private D-Bus session bus.
set -euo pipefail
cd "$(dirname "$0")/.."

werror=()
[ "${CI:-}" = "true" ] && werror=(-DZORVO_WERROR=ON)
jobs=${ZORVO_JOBS:-$(nproc)}
start=$SECONDS

scripts/setup.sh build -DZORVO_FUZZ_TARGETS=OFF "${werror[@]}"

source scripts/private-bus.sh
trap 'kill "$bus_pid" 2>/dev/null || true' EXIT

# Runs one ctest pass quietly: its closing lines, or the end of its log when something failed.
run_tests() {
  local title=$1 dir=$2 timeout=$3
  echo "== $title"
  if ! ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout "$timeout" >"$dir/tests.log" 2>&1; then
    tail -n 80 "$dir/tests.log"
    echo "== $title: failed (whole log in $dir/tests.log)"
    return 1
  fi
  tail -n 3 "$dir/tests.log"
}

run_tests "tests" build 300

scripts/setup.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZORVO_SANITIZE=ON -DZORVO_BENCH=OFF "${werror[@]}"

ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_tests "tests under AddressSanitizer and UndefinedBehaviorSanitizer" build-sanitize 600
echo "== all done in $((SECONDS - start)) s"
