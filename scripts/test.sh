#!/usr/bin/env bash
# The test command: sets up and builds, runs the whole suite, then builds and runs it again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and once more under
# ThreadSanitizer. Each test executable runs whole, in random order (twice over, but once under
# ThreadSanitizer). The fuzz corpus is replayed under AddressSanitizer only, and the benchmarks are
# built in the plain build only, so nothing is built twice. Each pass's tests run while the next
# configuration builds, which keeps the cores busy; the results are printed in order at the end.
# The tests get a private D-Bus session bus.
set -euo pipefail
cd "$(dirname "$0")/.."

werror=()
[ "${CI:-}" = "true" ] && werror=(-DZORVO_WERROR=ON)
jobs=${ZORVO_JOBS:-$(nproc)}
start=$SECONDS

scripts/setup.sh build -DZORVO_FUZZ_TARGETS=OFF "${werror[@]}"

source scripts/private-bus.sh
declare -A pass_pid=() pass_title=()
stop_passes() {
  for pid in "${pass_pid[@]}"; do kill "$pid" 2>/dev/null || true; done
  kill "$bus_pid" 2>/dev/null || true
}
trap stop_passes EXIT

# Runs one ctest pass, its output in <build folder>/tests.log. Sanitizer reports, of the tests and
# of the programs they start, are written to <build folder>/sanitizer-reports/ (the options name it
# as log_path): any report there fails the pass, whatever became of the process that wrote it, and
# its beginning is added to the log.
run_pass() {
  local dir=$1 timeout=$2
  shift 2
  local status=0
  "$@" ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout "$timeout" >"$dir/tests.log" 2>&1 || status=1
  for report in "$dir"/sanitizer-reports/*; do
    [ -e "$report" ] || continue
    { echo "== sanitizer report $report:"; head -n 60 "$report"; } >>"$dir/tests.log"
    status=1
  done
  return "$status"
}

# Starts one pass in the background: title, build folder, timeout per test, the sanitizers' options
# (NAME_OPTIONS=...; each gets its log_path), then the command that runs ctest, if any.
start_tests() {
  local title=$1 dir=$2 timeout=$3
  shift 3
  local reports=$PWD/$dir/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  local options=()
  while [[ ${1:-} == *_OPTIONS=* ]]; do
    local name=${1%%=*}
    options+=("$1:log_path=$reports/${name%_OPTIONS}")
    shift
  done
  echo "== $title: started"
  (
    [ ${#options[@]} -eq 0 ] || export "${options[@]}"
    run_pass "$dir" "$timeout" "$@"
  ) &
  pass_pid[$dir]=$!
  pass_title[$dir]=$title
}

# Waits for a pass: its closing lines, or the end of its log when something failed.
failed=0
finish_tests() {
  local dir=$1
  local title=${pass_title[$dir]}
  echo "== $title"
  if ! wait "${pass_pid[$dir]}"; then
    tail -n 80 "$dir/tests.log"
    echo "== $title: failed (whole log in $dir/tests.log)"
    failed=1
  else
    tail -n 3 "$dir/tests.log"
  fi
  unset "pass_pid[$dir]"
}

start_tests "tests" build 300

scripts/setup.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZORVO_SANITIZE=address -DZORVO_BENCH=OFF "${werror[@]}"
start_tests "tests under AddressSanitizer and UndefinedBehaviorSanitizer" build-sanitize 600 \
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1

scripts/setup.sh build-tsan -DCMAKE_BUILD_TYPE=Debug -DZORVO_SANITIZE=thread -DZORVO_BENCH=OFF \
  -DZORVO_FUZZ_TARGETS=OFF "${werror[@]}"
# ThreadSanitizer's runtime wants the address layout it knows: where the kernel randomises mmap
# addresses more widely, it stops at start ("unexpected memory mapping"). A small probe tells; then
# the tests run without address randomisation (setarch -R), or, where that is refused, with the
# randomisation narrowed to what the runtime knows.
tsan_runner=()
probe=build-tsan/tsan-probe
echo 'int main() { return 0; }' | "${CXX:-c++}" -fsanitize=thread -x c++ - -o "$probe"
if ! "$probe" 2>/dev/null; then
  if setarch "$(uname -m)" -R "$probe" 2>/dev/null; then
    tsan_runner=(setarch "$(uname -m)" -R)
  elif ! { sysctl -qw vm.mmap_rnd_bits=28 && "$probe"; }; then
    echo "== ThreadSanitizer cannot run on this machine"
    exit 1
  fi
  echo "== ThreadSanitizer runs ${tsan_runner[*]:-with vm.mmap_rnd_bits=28}"
fi
# The libraries below the platform (glib, fontconfig, pango, cairo) are not instrumented: their own
# threads and atomics are invisible, so what they do in the string and memory functions is left
# out; every access of the instrumented code is checked.
start_tests "tests under ThreadSanitizer" build-tsan 1200 \
  TSAN_OPTIONS=ignore_noninstrumented_modules=1:second_deadlock_stack=1 "${tsan_runner[@]}"

for dir in build build-sanitize build-tsan; do finish_tests "$dir"; done
echo "== all done in $((SECONDS - start)) s"
exit "$failed"
