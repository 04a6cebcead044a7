#!/usr/bin/env python3
"""The adaptive spacing's cost against the classic one, from one run.

On the corpus of convert_bench.py (bench/out/small.dvi and big.dvi; run
convert_bench.py once to make it), wordsift --spacing=classic and
--spacing=adaptive run in turn, --runs times each, writing to /dev/null.
Printed per file: the median wall time of each mode and adaptive/classic.
--baseline PATH measures another wordsift binary the same way, in the same
run (before and after a change).

    bench/spacing_ratio.py [--build build] [--runs 7] [--baseline PATH]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def timed(cmd, env):
    start = time.perf_counter()
    subprocess.run(cmd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--baseline", default=None)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    env = dict(os.environ, ZELMARDIR=build)
    binaries = [("this build", os.path.join(build, "wordsift"))]
    if args.baseline:
        binaries.append(("baseline", os.path.abspath(args.baseline)))
    files = [os.path.join(HERE, "out", name) for name in ("small.dvi", "big.dvi")]
    if not all(os.path.exists(f) for f in files):
        sys.exit("no corpus: run bench/convert_bench.py once")
    for path in files:
        size = os.path.getsize(path) / 1e6
        times = {}
        for _ in range(args.runs):
            for name, binary in binaries:
                for mode in ("classic", "adaptive"):
                    cmd = [binary, "-q", "--spacing=" + mode, path, "/dev/null"]
                    times.setdefault((name, mode), []).append(timed(cmd, env))
        print("%s (%.1f MB), medians of %d runs:" % (os.path.basename(path), size, args.runs))
        for name, _ in binaries:
            classic = statistics.median(times[(name, "classic")])
            adaptive = statistics.median(times[(name, "adaptive")])
            print("  %-10s classic %.3f s  adaptive %.3f s  adaptive/classic %.2f"
                  % (name, classic, adaptive, adaptive / classic))


if __name__ == "__main__":
    main()
