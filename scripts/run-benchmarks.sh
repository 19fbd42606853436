#!/usr/bin/env bash
# Builds the benchmarks in an optimised Release build of their own
# (build-bench/), runs each operation beside its floor and prints the table:
# time, floor time, ratio, allocations per call (medians of 5 repetitions,
# in random order; each ratio from library and floor calls measured in turns).
# Then runs the multi-threaded benchmark and prints requests per second on
# one shared policy by thread count (medians of 7 measurements: on a machine
# that other work shares, a measurement of 0.3 s can lose half its time to
# another process).
#
#   scripts/run-benchmarks.sh                      run and print the tables
#   scripts/run-benchmarks.sh --update-docs        also rewrite the figures in
#                                                  docs/performance.md and the plots
#   scripts/run-benchmarks.sh --benchmark_filter=Sort   other arguments go to the
#                                                  single-threaded binary
set -euo pipefail
cd "$(dirname "$0")/.."

update_docs=0
bench_args=()
for arg in "$@"; do
  case "$arg" in
    --update-docs) update_docs=1 ;;
    *) bench_args+=("$arg") ;;
  esac
done

scripts/ensure-deps.sh test
if [ "$update_docs" -eq 1 ]; then
  scripts/ensure-deps.sh plot
fi

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZELTRA_POLICY_BUILD_BENCHMARKS=ON -DZELTRA_POLICY_BUILD_TESTS=OFF \
  -DZELTRA_POLICY_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zeltra_policy_bench zeltra_policy_scaling_bench >/dev/null

# The machine's load averages (as uptime shows them) go into the reports:
# other work on the machine during the run shows in the figures.
load_average() { cut -d ' ' -f 1-3 /proc/loadavg; }

load_before=$(load_average)
echo "Running the benchmarks (about two minutes); raw output in $build/benchmarks.txt" >&2
"$build/bench/zeltra_policy_bench" \
  --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
  --benchmark_out="$build/benchmarks.json" --benchmark_out_format=json \
  ${bench_args[@]+"${bench_args[@]}"} >"$build/benchmarks.txt" 2>&1 ||
  { cat "$build/benchmarks.txt" >&2; exit 1; }

load_after=$(load_average)
report_args=("$build/benchmarks.json" --build-dir "$build" --load-before "$load_before"
             --load-after "$load_after")
if [ "$update_docs" -eq 1 ]; then
  report_args+=(--docs docs)
fi
python3 scripts/benchmark-report.py "${report_args[@]}"

load_before=$(load_average)
echo "Running the multi-threaded benchmark (about a minute); samples in $build/scaling.csv" >&2
"$build/bench/scaling/zeltra_policy_scaling_bench" --repetitions 7 \
  >"$build/scaling.csv" 2>"$build/scaling.txt" ||
  { cat "$build/scaling.txt" >&2; exit 1; }
echo
scaling_args=("$build/scaling.csv" --load-before "$load_before" --load-after "$(load_average)")
if [ "$update_docs" -eq 1 ]; then
  scaling_args+=(--docs docs)
fi
python3 scripts/scaling-report.py "${scaling_args[@]}"
