#!/usr/bin/env python3
"""Throughput of voci on scripted inputs, beside a floor: cat copying the same
number of output bytes (and, for inputs much larger than their output, cat
reading the same input). Prints medians of several runs. With --wine, the
Windows build under wine beside the POSIX build on the same inputs, instead.

    python3 bench/run.py [--runs N] [--voci PATH] [--wine]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MIB = 1024 * 1024
PASS = b"2\nciao\nmondo\ns\n"
LAST = b"2\nciao\nmondo\nn\n"


def write_passes(path, passes):
    with open(path, "wb") as f:
        block = PASS * 10000
        left = passes - 1
        while left >= 10000:
            f.write(block)
            left -= 10000
        f.write(PASS * left + LAST)


def write_word(path, size):
    with open(path, "wb") as f:
        f.write(b"1\n")
        chunk = b"a" * MIB
        for _ in range(size // MIB):
            f.write(chunk)
        f.write(b"\nn\n")


def timed_run(argv, stdin_path, scratch):
    """Wall time and peak resident memory (KiB) of one run, output to /dev/null."""
    peak_file = os.path.join(scratch, "peak")
    with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + argv,
                       stdin=stdin, stdout=sink, check=True)
        elapsed = time.perf_counter() - start
    with open(peak_file) as f:
        peak = int(f.read().split()[-1])
    return elapsed, peak


def write_calls(argv, stdin_path, scratch):
    summary = os.path.join(scratch, "summary")
    with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as sink:
        subprocess.run(["strace", "-f", "-c", "-o", summary, "-e", "trace=write"] + argv,
                       stdin=stdin, stdout=sink, check=True)
    with open(summary) as f:
        for line in f:
            fields = line.split()
            if fields and fields[-1] == "write" and re.match(r"^[\d.]+$", fields[0]):
                return int(fields[3])
    return 0


def measure(argv, stdin_path, runs, scratch):
    times, peaks = zip(*(timed_run(argv, stdin_path, scratch) for _ in range(runs)))
    return statistics.median(times), statistics.median(peaks), write_calls(argv, stdin_path, scratch)


def build(preset, target):
    for step in (["cmake", "--preset", preset], ["cmake", "--build", "--preset", preset]):
        subprocess.run(step, cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(ROOT, "build", preset, target)


def wine_table(voci, runs, scratch):
    """Scripted passes on the Windows build under wine, beside the POSIX build."""
    exe = build("windows", "voci.exe")
    env = dict(os.environ, WINEPREFIX=os.path.join(scratch, "wine-prefix"), WINEDEBUG="-all")
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A server of its own for the whole table, so that no run pays for starting one.
    os.makedirs(env["WINEPREFIX"])
    subprocess.run(["wineserver", "-p"], env=env, check=True, **quiet)
    subprocess.run(["wineboot", "-i"], env=env, check=True, **quiet)
    wine = ["env", "WINEPREFIX=" + env["WINEPREFIX"], "WINEDEBUG=-all", "wine", exe]
    print(f"\nWindows build under wine, {runs} runs each, medians; output to /dev/null")
    header = ("input", "wine s", "POSIX s", "wine passes/s", "POSIX passes/s", "wine / POSIX")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    try:
        for passes in (1, 1000, 10000):
            input_path = os.path.join(scratch, "input")
            write_passes(input_path, passes)
            wine_seconds = statistics.median(timed_run(wine, input_path, scratch)[0] for _ in range(runs))
            posix_seconds = statistics.median(timed_run([voci], input_path, scratch)[0] for _ in range(runs))
            row = (f"{passes:,} pass" + ("es" if passes > 1 else ""), f"{wine_seconds:.2f}", f"{posix_seconds:.4f}",
                   f"{passes / wine_seconds:,.0f}", f"{passes / posix_seconds:,.0f}",
                   f"{wine_seconds / posix_seconds:,.0f}")
            print("| " + " | ".join(row) + " |")
            sys.stdout.flush()
    finally:
        subprocess.run(["wineserver", "-k"], env=env, **quiet)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--voci", help="a built voci; by default the release preset is built")
    parser.add_argument("--wine", action="store_true", help="only the table of the Windows build under wine")
    args = parser.parse_args()

    voci = args.voci or build("default", "voci")
    if args.wine:
        with tempfile.TemporaryDirectory(prefix="voci-bench-") as scratch:
            wine_table(voci, args.runs, scratch)
        return

    with tempfile.TemporaryDirectory(prefix="voci-bench-") as scratch:
        cases = [("10,000 passes", 10000, lambda p: write_passes(p, 10000)),
                 ("1,000,000 passes", 1000000, lambda p: write_passes(p, 1000000)),
                 ("one 256 MiB word", 1, lambda p: write_word(p, 256 * MIB))]
        print(f"{args.runs} runs each, medians; output to /dev/null; {os.cpu_count()} cores")
        header = ("input", "passes/s", "in MB/s", "out MB/s", "writes", "peak KiB",
                  "cat out MB/s", "cat writes", "cat peak KiB", "time / cat out", "time / cat in")
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for name, passes, make in cases:
            input_path = os.path.join(scratch, "input")
            output_path = os.path.join(scratch, "output")
            make(input_path)
            with open(input_path, "rb") as stdin, open(output_path, "wb") as out:
                subprocess.run([voci], stdin=stdin, stdout=out, check=True)
            in_mb = os.path.getsize(input_path) / 1e6
            out_mb = os.path.getsize(output_path) / 1e6

            seconds, peak, writes = measure([voci], input_path, args.runs, scratch)
            cat_seconds, cat_peak, cat_writes = measure(["cat"], output_path, args.runs, scratch)
            cat_in_seconds = statistics.median(
                timed_run(["cat"], input_path, scratch)[0] for _ in range(args.runs))
            row = (name, f"{passes / seconds:,.0f}", f"{in_mb / seconds:,.0f}", f"{out_mb / seconds:,.0f}",
                   f"{writes:,}", f"{peak:,.0f}", f"{out_mb / cat_seconds:,.0f}", f"{cat_writes:,}",
                   f"{cat_peak:,.0f}", f"{seconds / cat_seconds:.1f}", f"{seconds / cat_in_seconds:.1f}")
            print("| " + " | ".join(row) + " |")
            sys.stdout.flush()
            os.remove(input_path)
            os.remove(output_path)


if __name__ == "__main__":
    main()
