#!/usr/bin/env python3
"""Prints the multi-threaded benchmark's table: requests per second on one
shared policy for each number of query threads and each request form, the
ratio to linear scaling and what the extra thread's references cost.

    scripts/scaling-report.py SAMPLES.csv [--base BASE.csv] [--docs DIR]
                              [--load-before "L1 L5 L15"] [--load-after "L1 L5 L15"]

SAMPLES.csv is what zeltra_policy_scaling_bench printed on stdout (several
runs may be concatenated). Each rate is the median of its samples. The
ratio to linear scaling of N threads is their rate over N times the rate of
one thread in the same form. The ratios of two forms, or of two builds, are
medians of the ratios of samples measured in turns (the k-th of each).

With --base, BASE.csv holds samples of the same benchmark built against an
earlier library, measured in turns with SAMPLES.csv; the report then also
compares the two. With --docs, the scaling section of DIR/performance.md is
rewritten and DIR/benchmark-scaling.png plotted with gnuplot. The docs carry
the figures of one run of the working tree's library only, so --docs does
not go with --base.
"""

import argparse
import csv
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

QUERIES = "queries"
CHURN = "queries+churn"
PER_REQUEST = "reference-per-request"
OWN_POLICY = "policy-per-thread"
FORMS = (QUERIES, CHURN, PER_REQUEST, OWN_POLICY)
SCALING_MARKS = ("<!-- scaling:begin -->", "<!-- scaling:end -->")
PLOT_NAME = "benchmark-scaling.png"
# The goals: the churning thread costs the queries at most this share, and
# the queries alone reach at least this ratio to linear scaling.
CHURN_LOSS_LIMIT = 0.10
LINEAR_GOAL = 0.8


class Samples:
    """The samples of one build: rates by form and thread count, and its layout."""

    def __init__(self, path):
        self.rates = {}
        self.layout = None
        self.hardware_threads = None
        with open(path, encoding="utf-8", newline="") as handle:
            for row in csv.DictReader(handle):
                if row["form"] == "form":  # the header of a further run
                    continue
                key = (row["form"], int(row["threads"]))
                self.rates.setdefault(key, []).append(float(row["requests_per_second"]))
                self.layout = (int(row["object_size"]), int(row["object_alignment"]))
                self.hardware_threads = int(row["hardware_threads"])
        if not self.rates:
            sys.exit(f"scaling-report: {path} holds no samples")

    def threads(self):
        return sorted({threads for _, threads in self.rates})

    def rate(self, form, threads):
        samples = self.rates.get((form, threads))
        return statistics.median(samples) if samples else None

    def of_linear(self, form, threads):
        rate, single = self.rate(form, threads), self.rate(form, 1)
        return rate / (threads * single) if rate and single else None

    def churn_ratio(self, threads):
        return paired_ratio(self.rates.get((CHURN, threads)), self.rates.get((QUERIES, threads)))

    def repetitions(self):
        return min(len(samples) for samples in self.rates.values())

    def describe_layout(self):
        size, alignment = self.layout
        return f"{size}-byte policy object aligned to {alignment}"


def paired_ratio(numerators, denominators):
    """The median of the ratios of samples taken in turns: the k-th of each.

    Samples measured next to each other share the machine's state of the
    moment, so their ratio varies far less than either does."""
    if not numerators or not denominators:
        return None
    return statistics.median(a / b for a, b in zip(numerators, denominators))


def millions(rate):
    return "" if rate is None else f"{rate / 1e6:.2f} M"


def ratio(value):
    return "" if value is None else f"{value:.2f}"


def scaling_rows(samples):
    header = ("threads", "queries", "of linear", "queries+churn", "churn/quiet",
              "reference-per-request", "of linear", "policy-per-thread", "of linear")
    rows = [(str(threads),
             millions(samples.rate(QUERIES, threads)), ratio(samples.of_linear(QUERIES, threads)),
             millions(samples.rate(CHURN, threads)), ratio(samples.churn_ratio(threads)),
             millions(samples.rate(PER_REQUEST, threads)),
             ratio(samples.of_linear(PER_REQUEST, threads)),
             millions(samples.rate(OWN_POLICY, threads)),
             ratio(samples.of_linear(OWN_POLICY, threads)))
            for threads in samples.threads()]
    return header, rows


def comparison_rows(base, current):
    header = ("threads", "queries before", "queries after", "after/before",
              "of linear before", "of linear after", "churn/quiet before", "churn/quiet after",
              "reference-per-request before", "after")
    rows = [(str(threads),
             millions(base.rate(QUERIES, threads)), millions(current.rate(QUERIES, threads)),
             ratio(paired_ratio(current.rates.get((QUERIES, threads)),
                                base.rates.get((QUERIES, threads)))),
             ratio(base.of_linear(QUERIES, threads)), ratio(current.of_linear(QUERIES, threads)),
             ratio(base.churn_ratio(threads)), ratio(current.churn_ratio(threads)),
             millions(base.rate(PER_REQUEST, threads)),
             millions(current.rate(PER_REQUEST, threads)))
            for threads in current.threads()]
    return header, rows


def table_lines(header, rows, markdown):
    if markdown:
        return (["| " + " | ".join(header) + " |", "|---:|" + "---:|" * (len(header) - 1)] +
                ["| " + " | ".join(row) + " |" for row in rows])
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    return ["  ".join(cell.rjust(width) for cell, width in zip(row, widths))
            for row in [header] + rows]


def verdict_lines(samples):
    """Where the figures miss the goals, or that they meet them."""
    lines = []
    for threads in samples.threads():
        churn = samples.churn_ratio(threads)
        if churn is not None and churn < 1 - CHURN_LOSS_LIMIT:
            lines.append(f"{threads} threads: the churning thread costs the queries "
                         f"{1 - churn:.0%}, more than {CHURN_LOSS_LIMIT:.0%}.")
        linear = samples.of_linear(QUERIES, threads)
        if linear is not None and linear < LINEAR_GOAL:
            lines.append(f"{threads} threads: the queries reach {linear:.2f} of linear "
                         f"scaling, below {LINEAR_GOAL}.")
    return lines or [f"At every thread count the churning thread costs the queries at most "
                     f"{CHURN_LOSS_LIMIT:.0%}, and the queries reach {LINEAR_GOAL} of linear "
                     f"scaling or more."]


def machine_description(samples, load_before, load_after=None):
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as handle:
            cpu = next((line.split(":", 1)[1].strip() for line in handle
                        if line.startswith("model name")), cpu)
    except OSError:
        pass
    text = f"{samples.hardware_threads} hardware threads, CPU model \"{cpu}\""
    loads = [f"{when} {', '.join(load.split()[:3])}"
             for when, load in (("before the run", load_before), ("after it", load_after))
             if load]
    if loads:
        text += "; load average (1, 5, 15 minutes) " + "; ".join(loads)
    return text


def write_series(samples, path):
    """One line per thread count: the count, then millions of requests per form."""
    with open(path, "w", encoding="utf-8") as handle:
        for threads in samples.threads():
            cells = [samples.rate(form, threads) for form in FORMS]
            handle.write(f"{threads} " + " ".join(
                "NaN" if rate is None else f"{rate / 1e6}" for rate in cells) + "\n")


def plot(samples, path):
    """Requests per second against threads per form."""
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        sys.exit("scaling-report: gnuplot is needed for the plot (scripts/ensure-deps.sh plot)")
    single = samples.rate(QUERIES, 1)
    with tempfile.TemporaryDirectory() as scratch:
        data = os.path.join(scratch, "current.dat")
        write_series(samples, data)
        plots = [f"'{data}' using 1:{column} with linespoints lc {column - 1} lw 2 pt 7 "
                 f"title '{form}'"
                 for column, form in enumerate(FORMS, start=2)]
        if single:
            plots.append(f"x * {single / 1e6} with lines dt 3 lc rgb 'gray40' "
                         "title 'linear from one query thread'")
        script = "\n".join([
            "set terminal pngcairo size 900,560 font ',11'",
            f"set output '{path}'",
            "set encoding utf8",
            f"set xrange [0:{max(samples.threads()) + 1}]",
            "set yrange [0:*]",
            "set xlabel 'query threads'",
            "set ylabel 'million requests per second'",
            "set key top left",
            "set grid",
            "plot " + ", \\\n     ".join(plots),
        ]) + "\n"
        subprocess.run([gnuplot], input=script, text=True, check=True)


def replace_section(path, marks, lines):
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    begin, end = text.find(marks[0]), text.find(marks[1])
    if begin < 0 or end < begin:
        sys.exit(f"scaling-report: {path} lacks the {marks[0]} ... {marks[1]} section")
    text = text[:begin] + "\n".join([marks[0], *lines, marks[1]]) + text[end + len(marks[1]):]
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("samples")
    parser.add_argument("--base", help="samples of an earlier library, measured in turns")
    parser.add_argument("--docs", help="rewrite the figures in DIR/performance.md and the plot")
    parser.add_argument("--load-before", help="the load averages before the run")
    parser.add_argument("--load-after", help="the load averages after the run")
    args = parser.parse_args()
    if args.docs and args.base:
        parser.error("--docs takes the figures of one run of the working tree; "
                     "a comparison with --base is printed only")

    current = Samples(args.samples)
    base = Samples(args.base) if args.base else None
    machine = machine_description(current, args.load_before, args.load_after)
    run = (f"medians of {current.repetitions()} or more measurements per figure, "
           f"{current.describe_layout()}")

    print(f"Machine: {machine}")
    print(f"Requests per second on one shared policy; {run}.\n")
    header, rows = scaling_rows(current)
    for line in table_lines(header, rows, markdown=False):
        print(line)
    print()
    for line in verdict_lines(current):
        print(line)
    if base:
        print(f"\nBefore: {base.describe_layout()}; after: {current.describe_layout()}; "
              "measured in turns.\n")
        header, rows = comparison_rows(base, current)
        for line in table_lines(header, rows, markdown=False):
            print(line)

    if args.docs:
        path = os.path.join(args.docs, "performance.md")
        header, rows = scaling_rows(current)
        replace_section(path, SCALING_MARKS, [
            f"Machine: {machine}. Release build; {run}.",
            "",
            *table_lines(header, rows, markdown=True),
            "",
            *verdict_lines(current),
            "",
            f"![Requests per second against query threads, per form]({PLOT_NAME})",
        ])
        plot(current, os.path.join(args.docs, PLOT_NAME))
        print(f"\nUpdated {path} and {os.path.join(args.docs, PLOT_NAME)}")


if __name__ == "__main__":
    main()
