#!/usr/bin/env bash
# Fuzzes the parsers of outside input with libFuzzer: builds every fuzz target with clang over
# libraries compiled with the fuzzer's coverage and AddressSanitizer and UndefinedBehaviorSanitizer
# (build-fuzz/), runs each target for the given time, and reports per target the executions, the
# coverage reached (edges and features), the inputs it kept, and its findings. A finding (an input
# that crashed, leaked, timed out or ran out of memory) is copied into fuzz/corpus/<target>/, where
# the test command replays it from then on; what only added coverage stays in build-fuzz/.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET ...]     default: 300 s, every target
#
# Targets are named as in fuzz/ without "Fuzz": PropertyList, Scenario, DistributedNotice, ...
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*Fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%Fuzz}")
  done
fi
programs=()
for t in "${targets[@]}"; do programs+=("${t}Fuzz"); done

ZORVO_EXTRA_PACKAGES="clang libclang-rt-dev" CC=clang CXX=clang++ ZORVO_TARGETS="${programs[*]}" \
  scripts/setup.sh build-fuzz -DZORVO_FUZZ=ON -DZORVO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The fuzzers stay off any session bus, and leaks count as findings.
unset DBUS_SESSION_BUS_ADDRESS
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

printf '%-20s %12s %8s %8s %8s %9s\n' target executions edges features corpus findings
for t in "${targets[@]}"; do
  work=build-fuzz/fuzz-work/$t
  rm -rf "$work/findings"
  mkdir -p "$work/corpus" "$work/findings" fuzz/corpus/"$t"
  log=$work/fuzz.log
  build-fuzz/fuzz/"${t}Fuzz" "$work/corpus" fuzz/corpus/"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" >"$log" 2>&1 || true
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  status=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  edges=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")
  features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status")
  corpus=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$status")
  findings=0
  for finding in "$work"/findings/*; do
    [ -e "$finding" ] || continue
    cp "$finding" fuzz/corpus/"$t"/
    findings=$((findings + 1))
  done
  printf '%-20s %12s %8s %8s %8s %9s\n' "$t" "${executions:-?}" "${edges:-?}" "${features:-?}" "${corpus:-?}" "$findings"
  if [ "$findings" -gt 0 ]; then
    echo "   findings copied to fuzz/corpus/$t/; the report is in $log:"
    grep -m 3 -E 'ERROR|SUMMARY|runtime error' "$log" | sed 's/^/   /'
  fi
done
