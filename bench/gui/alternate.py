#!/usr/bin/env python3
"""Runs two builds' GUI benchmarks in turn (A B A B ...) and prints the median
of every figure each of them printed, A's line above B's.

    bench/gui/alternate.py [-n 5] [--keep DIR] A_BENCH B_BENCH [-- BENCH ARGS...]

A_BENCH and B_BENCH are bench_gui programs of two builds (each finds its
templates and libraries in its own build); the arguments after "--" go to
both, e.g. --steps=deploy,cancel --runs=large. A line's figures are matched
across runs by the line's words (its numbers left out) under the run file it
belongs to; lines that not every run printed (messages, answers) are left
out. Lines only B printed (steps added since A was built) follow at the end.
The machine's load average is printed before and after each run.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

NUMBER = re.compile(r"[-+]?\d+(?:\.\d+)?")


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def figures(text):
    """{(section, shape): (template, [numbers])} of one run's output."""
    found = {}
    section = ""
    for line in text.splitlines():
        stripped = line.strip()
        if not stripped or stripped.startswith("(") or stripped.startswith("QStandardPaths"):
            continue
        if not line.startswith(" ") and stripped.endswith(".gep"):
            section = stripped
            continue
        numbers = [float(n) for n in NUMBER.findall(line)]
        if not numbers:
            continue
        # Matched without the padding, which follows the numbers' widths.
        shape = " ".join(NUMBER.sub("#", line).split())
        key = (section, shape)
        # A shape seen twice in a section (the same step again) gets its own key.
        while key in found:
            key = (section, key[1] + "'")
        found[key] = (NUMBER.sub("{}", line.rstrip().replace("{", "{{").replace("}", "}}")), numbers)
    return found


def medians(runs):
    keys = [k for k in runs[0] if all(k in r and len(r[k][1]) == len(runs[0][k][1]) for r in runs)]
    result = {}
    for key in keys:
        columns = zip(*(r[key][1] for r in runs))
        result[key] = (runs[0][key][0], [statistics.median(c) for c in columns])
    return result


def text(template, numbers):
    shown = []
    for n in numbers:
        shown.append(("%.0f" % n) if n == int(n) and abs(n) >= 10 else ("%.2f" % n).rstrip("0").rstrip("."))
    return template.format(*shown)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-n", type=int, default=5, help="runs of each (default 5)")
    parser.add_argument("--keep", help="folder for every run's output (default: a temporary one)")
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("args", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    args = options.args[1:] if options.args[:1] == ["--"] else options.args
    folder = options.keep or tempfile.mkdtemp(prefix="bench-gui-ab-")
    os.makedirs(folder, exist_ok=True)
    outputs = {"A": [], "B": []}
    for i in range(options.n):
        for name, program in (("A", options.a), ("B", options.b)):
            before = load()
            done = subprocess.run([program] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            after = load()
            path = os.path.join(folder, "%s-%d.txt" % (name, i + 1))
            with open(path, "w") as f:
                f.write(done.stdout)
            print("run %d %s: exit %d, load %s -> %s, output in %s" % (i + 1, name, done.returncode, before, after,
                                                                      path), flush=True)
            outputs[name].append(figures(done.stdout))
    a, b = medians(outputs["A"]), medians(outputs["B"])
    print("\nmedians of %d runs each, taken in turn (A: %s, B: %s)" % (options.n, options.a, options.b))
    section = None
    for key, (template, numbers) in a.items():
        if key[0] != section:
            section = key[0]
            print(section or "(before the runs)")
        print("A " + text(template, numbers))
        if key in b:
            print("B " + text(b[key][0], b[key][1]))
    # Steps only B's bench knows (a step added since A was built).
    section = None
    for key, (template, numbers) in b.items():
        if key in a:
            continue
        if section is None:
            print("\nonly in B")
        if key[0] != section:
            section = key[0]
            print(section or "(before the runs)")
        print("B " + text(template, numbers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
