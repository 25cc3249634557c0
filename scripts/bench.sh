#!/usr/bin/env bash
# Builds the benchmarks (Release, into $ZORVO_BENCH_BUILD, default build-rel) and prints the switch's
# figures as one table with their budgets beside them: each case on its own, then with every
# Accessibility call and window capture costing 0.2 ms, as on a desktop of slow applications; and
# the tool's start beside 1,000 and 10,000 running applications.
# Extra arguments go to the benchmark executable (e.g. --benchmark_repetitions=3).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZORVO_BENCH_BUILD:-build-rel}
ZORVO_TARGETS=ZorvoBench scripts/setup.sh "$build_dir" -DCMAKE_BUILD_TYPE=Release -DZORVO_BENCH=ON
json=$(mktemp)
trap 'rm -f "$json"' EXIT
echo "== running the benchmarks (a few minutes)"
"$build_dir/bench/ZorvoBench" --benchmark_filter='^BM_(Switch|ToolStart|KZLogOff)' --benchmark_out="$json" --benchmark_out_format=json \
  --benchmark_format=console "$@" >"$build_dir/bench.log" 2>&1 || {
  tail -n 20 "$build_dir/bench.log"
  exit 1
}

# Google Benchmark writes one field per line; a run ends with its closing brace. Repetitions are
# reported by their median when there are several.
awk '
function budgetOf(name) {
  if (name == "BM_SwitchFirstFrame/50") return "<= 4 ms; @0.2ms/call <= 40 ms"
  if (name == "BM_SwitchFirstFrame/500") return "<= 16.7 ms"
  if (name == "BM_SwitchAllPictures/50") return "<= 50 ms"
  if (name == "BM_SwitchRepeat/50") return "<= 2 ms"
  if (name ~ /^BM_KZLogOff/) return "<= 2 ns"
  if (name == "BM_ToolStart/10000") return "<= 5 s, linear"
  return ""
}
function value(line) { sub(/^[^:]*: */, "", line); sub(/,$/, "", line); gsub(/"/, "", line); return line }
/"name":/ { name = value($0); aggregate = ""; skipped = 0; time = ""; block = ""; unit = ""; calls = ""; idle = "" }
/"aggregate_name":/ { aggregate = value($0) }
/"error_occurred": true/ { skipped = 1 }
/"error_message":/ { error = value($0) }
/"real_time":/ { time = value($0) }
/"time_unit":/ { unit = value($0) }
/"longestMainBlockMs":/ { block = value($0) }
/"axCallsPerWindow":/ { calls = value($0) }
/"untilIdleMs":/ { idle = value($0) }
/^    }/ {
  if (name == "" || (aggregate != "" && aggregate != "median")) { name = ""; next }
  key = name
  sub(/_median$/, "", key)
  cost = "0"
  if (match(key, /\/callCostUs:[0-9]+/)) { cost = substr(key, RSTART + 12, RLENGTH - 12); key = substr(key, 1, RSTART - 1) }
  sub(/\/manual_time$/, "", key)
  sub(/\/iterations:[0-9]+/, "", key)
  sub(/\/(windows|applications):/, "/", key)
  if (!(key in seen)) { seen[key] = 1; order[++n] = key }
  shown = skipped ? "failed: " error : sprintf("%.3f %s", time, unit)
  if (unit == "ns") shown = sprintf("%.2f ns", time)
  figure[key, cost] = shown
  if (block != "") longest[key, cost] = sprintf("%.2f ms", block)
  if (calls != "" && cost == "0") perWindow[key] = sprintf("%.2f", calls)
  if (idle != "") untilIdle[key] = sprintf("%.0f ms", idle)
  name = ""
}
END {
  fmt = "%-28s %-16s %-16s %-14s %-14s %-10s %s\n"
  printf fmt, "benchmark", "time", "time @0.2ms/call", "longest block", "@0.2ms/call", "AX/window", "budget"
  for (i = 1; i <= n; ++i) {
    k = order[i]
    printf fmt, k, figure[k, "0"], ((k, "200") in figure ? figure[k, "200"] : "-"), ((k, "0") in longest ? longest[k, "0"] : "-"),
      ((k, "200") in longest ? longest[k, "200"] : "-"), (k in perWindow ? perWindow[k] : "-"), budgetOf(k)
  }
  print ""
  for (i = 1; i <= n; ++i) if (order[i] in untilIdle) print order[i] ": " figure[order[i], "0"] " to launched, " untilIdle[order[i]] " until the main thread is idle"
  print ""
  print "AX/window: Accessibility calls of one switch, from the press to the target brought forward, per"
  print "window listed."
  print "longest block: the longest single piece of main-thread work; for BM_SwitchAllPictures only the"
  print "pictures part (after the first frame), whose budget is <= 1 ms."
}' "$json"
