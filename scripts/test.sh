#!/usr/bin/env bash
# The test command: sets up and builds, runs the whole suite, then builds and runs it again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and once more under
# ThreadSanitizer. Each test executable runs whole, in random order (twice over, but once under
# the sanitizers). The fuzz corpus is replayed under AddressSanitizer only, and the benchmarks are
# built in the plain build only, so nothing is built twice. Each configuration is built in two steps:
# the executables holding the long tests first, whose run starts at once, then the rest. Each pass's
# tests run while the next configuration builds, which keeps the cores busy; the results are printed
# in order at the end. The tests get a private D-Bus session bus.
set -euo pipefail
cd "$(dirname "$0")/.."

werror=()
[ "${CI:-}" = "true" ] && werror=(-DZORVO_WERROR=ON)
jobs=${ZORVO_JOBS:-$(nproc)}
start=$SECONDS

declare -A pass_pid=() pass_title=()
bus_pid=""
stop_passes() {
  for pid in "${pass_pid[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
}
trap stop_passes EXIT

# Runs one ctest pass over the tests that the selection (ctest's options) picks, its output in
# <build folder>/<log>. Sanitizer reports, of the tests and of the programs they start, are written to
# <build folder>/sanitizer-reports/ (the options name it as log_path): any report there fails the
# pass, whatever became of the process that wrote it, and its beginning is added to the log.
run_pass() {
  local dir=$1 timeout=$2 log=$3 selection=$4
  shift 4
  local status=0
  "$@" ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout "$timeout" $selection >"$dir/$log" 2>&1 || status=1
  for report in "$dir"/sanitizer-reports/*; do
    [ -e "$report" ] || continue
    { echo "== sanitizer report $report:"; head -n 60 "$report"; } >>"$dir/$log"
    status=1
  done
  return "$status"
}

# Starts one pass in the background: title, build folder, part (long: the tests labelled long; rest:
# the others) and timeout per test. The sanitizers' options (NAME_OPTIONS=..., each gets its log_path)
# are in $options, the command that runs ctest, if any, in $runner.
options=()
runner=()
passes=()
declare -A pass_log=()
start_tests() {
  local title=$1 dir=$2 part=$3 timeout=$4
  local reports=$PWD/$dir/sanitizer-reports
  [ "$part" = long ] && rm -rf "$reports"
  mkdir -p "$reports"
  local environment=()
  for option in ${options[@]+"${options[@]}"}; do
    local name=${option%%=*}
    environment+=("$option:log_path=$reports/${name%_OPTIONS}")
  done
  local selection="-LE long" log=tests.log
  [ "$part" = long ] && selection="-L long" log=tests-long.log
  echo "== $title: started"
  (
    [ ${#environment[@]} -eq 0 ] || export "${environment[@]}"
    run_pass "$dir" "$timeout" "$log" "$selection" ${runner[@]+"${runner[@]}"}
  ) &
  pass_pid[$dir/$part]=$!
  pass_title[$dir/$part]=$title
  pass_log[$dir/$part]=$dir/$log
  passes+=("$dir/$part")
}

# Builds a configuration (setup.sh's arguments, the build folder first) and starts its tests in two
# steps: the executables that hold the long tests, whose run starts at once, then the rest.
build_and_test() {
  local title=$1 timeout=$2 dir=$3
  shift 2
  ZORVO_TARGETS=ZorvoLongTests scripts/setup.sh "$@"
  # The bus, once the first step has installed what it needs.
  [ -n "$bus_pid" ] || source scripts/private-bus.sh
  start_tests "long $title" "$dir" long "$timeout"
  scripts/setup.sh "$@"
  start_tests "$title" "$dir" rest "$timeout"
}

# Waits for a pass: its closing lines, or the end of its log when something failed.
failed=0
finish_tests() {
  local pass=$1
  local title=${pass_title[$pass]} log=${pass_log[$pass]}
  echo "== $title"
  if ! wait "${pass_pid[$pass]}"; then
    tail -n 80 "$log"
    echo "== $title: failed (whole log in $log)"
    failed=1
  else
    tail -n 3 "$log"
  fi
  unset "pass_pid[$pass]"
}

build_and_test "tests" 300 build -DZORVO_FUZZ_TARGETS=OFF "${werror[@]}"

options=(ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1)
build_and_test "tests under AddressSanitizer and UndefinedBehaviorSanitizer" 600 \
  build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZORVO_SANITIZE=address -DZORVO_BENCH=OFF "${werror[@]}"

# ThreadSanitizer's runtime wants the address layout it knows: where the kernel randomises mmap
# addresses more widely, it stops at start ("unexpected memory mapping"). A small probe tells; then
# the tests run without address randomisation (setarch -R), or, where that is refused, with the
# randomisation narrowed to what the runtime knows.
mkdir -p build-tsan
probe=build-tsan/tsan-probe
echo 'int main() { return 0; }' | "${CXX:-c++}" -fsanitize=thread -x c++ - -o "$probe"
if ! "$probe" 2>/dev/null; then
  if setarch "$(uname -m)" -R "$probe" 2>/dev/null; then
    runner=(setarch "$(uname -m)" -R)
  elif ! { sysctl -qw vm.mmap_rnd_bits=28 && "$probe"; }; then
    echo "== ThreadSanitizer cannot run on this machine"
    exit 1
  fi
  echo "== ThreadSanitizer runs ${runner[*]:-with vm.mmap_rnd_bits=28}"
fi
# The libraries below the platform (glib, fontconfig, pango, cairo) are not instrumented: their own
# threads and atomics are invisible, so what they do in the string and memory functions is left
# out; every access of the instrumented code is checked.
options=(TSAN_OPTIONS=ignore_noninstrumented_modules=1:second_deadlock_stack=1)
build_and_test "tests under ThreadSanitizer" 1200 \
  build-tsan -DCMAKE_BUILD_TYPE=Debug -DZORVO_SANITIZE=thread -DZORVO_BENCH=OFF -DZORVO_FUZZ_TARGETS=OFF "${werror[@]}"

for pass in "${passes[@]}"; do finish_tests "$pass"; done
echo "== all done in $((SECONDS - start)) s"
exit "$failed"
