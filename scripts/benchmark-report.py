#!/usr/bin/env python3
"""Prints the benchmark table: each operation's time beside its floor's, the
ratio of the two and the allocations per call.

    scripts/benchmark-report.py RESULTS.json [--build-dir DIR] [--docs DIR]
                                [--load-before "L1 L5 L15"] [--load-after "L1 L5 L15"]

RESULTS.json is what the benchmark binary wrote with --benchmark_format=json
(or --benchmark_out). Each benchmark measures the library's call (its time)
and the floor's (the counters floor_ns, ratio, allocs, floor_allocs). With
repetitions the medians are used and the ratio's standard deviation is shown.
A benchmark named OPERATION/keyed-reference/names:N measures the operation
beside a reference that is not its floor (for the sort, one keyed once by
position); those rows get a table of their own.
With --docs the figures section of DIR/performance.md is rewritten and
DIR/benchmark-growth.png plotted with gnuplot.
"""

import argparse
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

# A typical-size operation above this ratio is flagged.
RATIO_LIMIT = 1.5
BEGIN_MARK = "<!-- figures:begin -->"
END_MARK = "<!-- figures:end -->"
PLOT_NAME = "benchmark-growth.png"
GROWTH = re.compile(r"^(?P<operation>.+)/names:(?P<size>\d+)$")
KEYED = re.compile(r"^(?P<operation>.+)/keyed-reference/names:(?P<size>\d+)$")
TIME_SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


class Row:
    """One operation: library and floor time in ns, ratio, allocations per call."""

    def __init__(self, operation, run):
        self.operation = operation
        self.time = run["real_time"] * TIME_SCALE[run["time_unit"]]
        self.floor = run["floor_ns"]
        self.ratio = run["ratio"]
        self.allocs = run["allocs"]
        self.floor_allocs = run["floor_allocs"]
        self.ratio_sd = None


def load_rows(path):
    """The rows in the order the benchmarks were registered, and the context."""
    with open(path, encoding="utf-8") as handle:
        results = json.load(handle)
    medians, deviations, singles, order = {}, {}, {}, {}
    for run in results["benchmarks"]:
        operation = run["run_name"].removesuffix("/manual_time")
        order.setdefault(operation, run.get("family_index", len(order)))
        aggregate = run.get("aggregate_name")
        if aggregate == "median":
            medians[operation] = Row(operation, run)
        elif aggregate == "stddev":
            deviations[operation] = run["ratio"]
        elif run.get("run_type", "iteration") == "iteration":
            singles.setdefault(operation, Row(operation, run))
    # Without repetitions there are no aggregates; take the single runs.
    rows = medians or singles
    for operation, deviation in deviations.items():
        if operation in rows:
            rows[operation].ratio_sd = deviation
    return sorted(rows.values(), key=lambda row: order[row.operation]), results.get("context", {})


def format_time(nanoseconds):
    for unit, size in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if nanoseconds >= size:
            return f"{nanoseconds / size:.3g} {unit}"
    return f"{nanoseconds:.3g} ns"


def format_allocs(allocs):
    return f"{allocs:.0f}" if abs(allocs - round(allocs)) < 0.005 else f"{allocs:.2f}"


def table_lines(rows, markdown, reference="floor"):
    header = ("operation", "time", reference, "ratio", "allocs/call", f"{reference} allocs/call")
    cells = []
    for row in rows:
        ratio = f"{row.ratio:.2f}"
        if row.ratio_sd is not None:
            ratio += f" ± {row.ratio_sd:.2f}"
        cells.append((row.operation, format_time(row.time), format_time(row.floor), ratio,
                      format_allocs(row.allocs), format_allocs(row.floor_allocs)))
    if markdown:
        lines = ["| " + " | ".join(header) + " |", "|---|" + "---:|" * 5]
        lines += ["| " + " | ".join(cell.replace("|", "\\|") for cell in row) + " |"
                  for row in cells]
        return lines
    widths = [max(len(row[i]) for row in cells + [header]) for i in range(len(header))]

    def line(row):
        return "  ".join(
            cell.ljust(width) if i == 0 else cell.rjust(width)
            for i, (cell, width) in enumerate(zip(row, widths)))
    return [line(header), "  ".join("-" * w for w in widths)] + [line(row) for row in cells]


def split_rows(rows):
    """Typical-size rows; growth rows beside their floors, and growth rows
    beside a keyed reference, each by operation and ascending by size."""
    typical = [row for row in rows if not GROWTH.match(row.operation)]
    growth, keyed = {}, {}
    for row in rows:
        match = KEYED.match(row.operation) or GROWTH.match(row.operation)
        if match:
            series = keyed if KEYED.match(row.operation) else growth
            series.setdefault(match["operation"], []).append((int(match["size"]), row))
    for series in list(growth.values()) + list(keyed.values()):
        series.sort(key=lambda entry: entry[0])
    return typical, growth, keyed


def growth_rows(growth):
    return [row for operation in sorted(growth) for _, row in growth[operation]]


def growth_summary(growth):
    """One line per operation: how much its time grows from one size to the next."""
    lines = []
    for operation in sorted(growth):
        series = growth[operation]
        if len(series) < 2:
            continue
        steps = [f"x{later.time / earlier.time:.1f} from {small} to {large}"
                 for (small, earlier), (large, later) in zip(series, series[1:])]
        lines.append(f"{operation}: " + ", ".join(steps) + " names")
    return lines


def keyed_summary(keyed):
    """One line per operation: what it costs over its keyed reference, by size."""
    lines = []
    for operation in sorted(keyed):
        costs = [f"{format_time(row.time - row.floor)} ({row.ratio:.2f}x) at {size}"
                 for size, row in keyed[operation]]
        lines.append(f"{operation} over the keyed reference: " + ", ".join(costs) + " names")
    return lines


def load_description(load_before, load_after):
    """The load averages around the run, as uptime shows them."""
    parts = [f"{when} {', '.join(load.split()[:3])}"
             for when, load in (("before the run", load_before), ("after it", load_after))
             if load]
    return "load average (1, 5, 15 minutes) " + "; ".join(parts) if parts else ""


def machine_description(context, build_dir, load):
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as handle:
            for line in handle:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    compiler = ""
    cache = os.path.join(build_dir, "CMakeCache.txt") if build_dir else ""
    if cache and os.path.exists(cache):
        with open(cache, encoding="utf-8") as handle:
            for line in handle:
                if line.startswith("CMAKE_CXX_COMPILER:"):
                    path = line.split("=", 1)[1].strip()
                    version = subprocess.run([path, "--version"], capture_output=True, text=True)
                    compiler = version.stdout.splitlines()[0] if version.stdout else path
                    break
    processors = len(os.sched_getaffinity(0))
    date = context.get("date", datetime.datetime.now().isoformat())[:10]
    text = f"{processors} processors (nproc), CPU model \"{cpu}\""
    if compiler:
        text += f", {compiler}, Release build"
    text += f"; run of {date}"
    return text + (f"; {load}" if load else "")


def plot(growth, keyed, path):
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        sys.exit("benchmark-report: gnuplot is needed for the plot (scripts/ensure-deps.sh plot)")
    largest = max(size for series in [*growth.values(), *keyed.values()] for size, _ in series)
    with tempfile.TemporaryDirectory() as scratch:
        plots = []
        for index, (operation, series) in enumerate(sorted(growth.items())):
            data = os.path.join(scratch, f"series{index}.dat")
            with open(data, "w", encoding="utf-8") as handle:
                # Seconds, so that gnuplot's '%c' gives each tick its metric prefix.
                for size, row in series:
                    handle.write(f"{size} {row.time * 1e-9} {row.floor * 1e-9}\n")
            colour = index + 1
            plots.append(f"'{data}' using 1:2 with linespoints lc {colour} lw 2 pt 7 "
                         f"title '{operation}'")
            plots.append(f"'{data}' using 1:3 with linespoints lc {colour} dt 2 lw 2 pt 6 "
                         f"title '{operation}, floor'")
        for index, (operation, series) in enumerate(sorted(keyed.items()), start=len(growth)):
            data = os.path.join(scratch, f"keyed{index}.dat")
            with open(data, "w", encoding="utf-8") as handle:
                for size, row in series:
                    handle.write(f"{size} {row.time * 1e-9} {row.floor * 1e-9}\n")
            colour = index + 1
            plots.append(f"'{data}' using 1:2 with linespoints lc {colour} lw 1 pt 5 "
                         f"title '{operation}, in the keyed runs'")
            plots.append(f"'{data}' using 1:3 with linespoints lc {colour} dt 4 lw 2 pt 4 "
                         f"title '{operation}, keyed reference'")
        script = "\n".join([
            "set terminal pngcairo size 900,560 font ',11'",
            f"set output '{path}'",
            "set encoding utf8",
            "set logscale x 2",
            f"set xrange [3:{largest * 1.3:.0f}]",
            "set logscale y 10",
            "set format y '%.0s %cs'",
            "set xtics (4, 16, 64, 256, 1024, 4096, 10000)",
            "set xlabel 'names in the list (and in the order or the sets)'",
            "set ylabel 'time per call'",
            "set key top left",
            "set grid",
            "plot " + ", \\\n     ".join(plots),
        ]) + "\n"
        subprocess.run([gnuplot], input=script, text=True, check=True)


def keyed_lines(keyed):
    """The docs' table of the operations beside a keyed reference, if any ran."""
    if not keyed:
        return []
    return [
        "Beside a reference that looks every name's position up once (not a floor: "
        "the contract prescribes the comparator the library uses):",
        "",
        *table_lines(growth_rows(keyed), markdown=True, reference="keyed reference"),
        "",
        "; ".join(keyed_summary(keyed)) + ".",
        "",
    ]


def update_docs(docs_dir, typical, growth, keyed, machine):
    lines = [
        BEGIN_MARK,
        f"Machine: {machine}. Absolute times vary between runs and machines; "
        "the ratios and the allocation counts are the figures to compare.",
        "",
        "Typical sizes:",
        "",
        *table_lines(typical, markdown=True),
        "",
        "Growth with the size of the list (and of the order or the sets):",
        "",
        *table_lines(growth_rows(growth), markdown=True),
        "",
        "Time growth: " + "; ".join(growth_summary(growth)) + ".",
        "",
        *keyed_lines(keyed),
        f"![Time per call against list size: library, floor and keyed reference]({PLOT_NAME})",
        END_MARK,
    ]
    path = os.path.join(docs_dir, "performance.md")
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    begin, end = text.find(BEGIN_MARK), text.find(END_MARK)
    if begin < 0 or end < begin:
        sys.exit(f"benchmark-report: {path} lacks the {BEGIN_MARK} ... {END_MARK} section")
    text = text[:begin] + "\n".join(lines) + text[end + len(END_MARK):]
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)
    plot(growth, keyed, os.path.join(docs_dir, PLOT_NAME))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("--build-dir", help="the build the binary came from, for the compiler")
    parser.add_argument("--docs", help="rewrite the figures in DIR/performance.md and the plot")
    parser.add_argument("--load-before", help="the load averages before the run")
    parser.add_argument("--load-after", help="the load averages after the run")
    args = parser.parse_args()

    rows, context = load_rows(args.results)
    typical, growth, keyed = split_rows(rows)
    load = load_description(args.load_before, args.load_after)
    machine = machine_description(context, args.build_dir, load)

    print(f"Machine: {machine}")
    print("Medians of the repetitions; ratio = library time / floor time, measured in turns\n"
          "(± its standard deviation over the repetitions).\n")
    for line in table_lines(typical, markdown=False):
        print(line)
    print()
    for line in table_lines(growth_rows(growth), markdown=False):
        print(line)
    for line in growth_summary(growth):
        print(line)
    if keyed:
        print()
        for line in table_lines(growth_rows(keyed), markdown=False, reference="keyed"):
            print(line)
        for line in keyed_summary(keyed):
            print(line)
    above = [row.operation for row in typical if row.ratio > RATIO_LIMIT]
    print()
    if above:
        print(f"Above {RATIO_LIMIT}x of the floor: " + ", ".join(above))
    else:
        print(f"Every typical-size operation is within {RATIO_LIMIT}x of its floor.")

    if args.docs:
        update_docs(args.docs, typical, growth, keyed, machine)
        print(f"\nUpdated {os.path.join(args.docs, 'performance.md')} and "
              f"{os.path.join(args.docs, PLOT_NAME)}")


if __name__ == "__main__":
    main()
