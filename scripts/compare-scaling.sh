#!/usr/bin/env bash
# Measures the multi-threaded benchmark (bench/scaling/) against the policy
# library of an earlier revision and against the working tree's, in one run.
# Both libraries are built and installed the same way (Release) below
# build-bench/scaling-comparison/, and the same benchmark sources are built
# against each. Every figure is measured with the two binaries in turns,
# alternating which goes first, so that the machine's load falls on both
# alike.
#
#   scripts/compare-scaling.sh                     against main
#   scripts/compare-scaling.sh REVISION            against another revision
#
# It prints the comparison only: docs/performance.md carries the figures of
# one run of scripts/run-benchmarks.sh --update-docs.
#
# ZELTRA_SCALING_REPETITIONS (default 5) and ZELTRA_SCALING_SECONDS (default
# 0.3) set the measurements per figure and their length; the default run
# takes a minute or two.
set -euo pipefail
cd "$(dirname "$0")/.."

base_revision=main
for arg in "$@"; do
  case "$arg" in
    -*) echo "compare-scaling: unknown option '$arg'" >&2; exit 2 ;;
    *) base_revision=$arg ;;
  esac
done
repetitions=${ZELTRA_SCALING_REPETITIONS:-5}
seconds=${ZELTRA_SCALING_SECONDS:-0.3}

scripts/ensure-deps.sh test

root=$PWD/build-bench/scaling-comparison
# The revision's sources, extracted again only when they change, so that a
# repeated run rebuilds nothing and starts measuring on a quiet machine.
base_tree=$(git rev-parse "$base_revision^{tree}")
if [ "$(cat "$root/base-src.tree" 2>/dev/null)" != "$base_tree" ]; then
  rm -rf "$root/base-src" "$root/base-build" "$root/base" "$root/base-bench"
  mkdir -p "$root/base-src"
  git archive "$base_tree" | tar -x -C "$root/base-src"
  echo "$base_tree" >"$root/base-src.tree"
fi

# Builds the library from $2 into the prefix $root/$1, then the benchmark
# against that prefix into $root/$1-bench. A step that fails prints its
# output (the benchmark's sources may not build against an old library).
source scripts/quietly.sh
build_side() {
  local side=$1 source=$2 log=$root/$1-build.log
  mkdir -p "$root"
  quietly "$log" cmake -S "$source" -B "$root/$side-build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$root/$side" \
    -DZELTRA_POLICY_BUILD_TESTS=OFF -DZELTRA_POLICY_BUILD_EXAMPLES=OFF \
    -DZELTRA_POLICY_BUILD_TOOLS=OFF -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF
  quietly "$log" cmake --build "$root/$side-build"
  quietly "$log" cmake --install "$root/$side-build"
  quietly "$log" cmake -S bench/scaling -B "$root/$side-bench" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$root/$side"
  quietly "$log" cmake --build "$root/$side-bench" ||
    { echo "compare-scaling: the benchmark does not build against the $side library" >&2; exit 1; }
}
echo "Building the library of $base_revision and of the working tree" >&2
build_side base "$root/base-src"
build_side current .

declare -A binary=([base]="$root/base-bench/zeltra_policy_scaling_bench"
                   [current]="$root/current-bench/zeltra_policy_scaling_bench")
rm -f "$root/base.csv" "$root/current.csv"
load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
IFS=, read -r -a thread_counts <<<"$("${binary[current]}" --list-threads)"
IFS=, read -r -a forms <<<"$("${binary[current]}" --list-forms)"
echo "Measuring (load average before: $load_before); raw samples in $root/{base,current}.csv" >&2
for ((repetition = 1; repetition <= repetitions; repetition++)); do
  order=(base current)
  ((repetition % 2 == 0)) && order=(current base)
  for threads in "${thread_counts[@]}"; do
    for form in "${forms[@]}"; do
      for side in "${order[@]}"; do
        "${binary[$side]}" --threads "$threads" --forms "$form" --repetitions 1 \
          --seconds "$seconds" 2>/dev/null >>"$root/$side.csv"
      done
    done
  done
  echo "  run $repetition of $repetitions done" >&2
done

report_args=("$root/current.csv" --base "$root/base.csv" --load-before "$load_before"
             --load-after "$(cut -d ' ' -f 1-3 /proc/loadavg)")
python3 scripts/scaling-report.py "${report_args[@]}"
