#!/usr/bin/env python3
"""Many documents: one process per file against one batch run.

Corpus, made once in bench/out/batch (delete it to make it again): 1000
documents cut with dviselect out of the long LaTeX document of
convert_bench.py (typeset here), from one page (a short note) to 40 pages,
plus 8 whole copies of that document and 2 of the 5 MB file (long manuals).

Four ways to convert the corpus, each timed by wall clock (best of --runs):
  (a) a shell loop running dvi2tty once per file
  (b) a shell loop running wordsift once per file
  (c) wordsift --batch -j 1
  (d) wordsift --batch on all cores
Printed: the times, documents per second, the ratios (a)/(d) and (b)/(c),
and the peak resident memory of (c) and (d). Every document's text from (c)
and (d) is compared with its single-file conversion from (b).

    bench/batch_bench.py [--build build] [--runs 2]
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import convert_bench  # noqa: E402

SIZES = [1, 1, 1, 2, 2, 3, 5, 8, 13, 40]


def make_corpus(out):
    corpus = os.path.join(out, "batch")
    listing = os.path.join(corpus, "files.list")
    if os.path.exists(listing):
        return corpus, open(listing).read().split()
    big, small = convert_bench.make_corpus(out, 50, 5)
    doc = os.path.join(out, "doc.dvi")
    os.makedirs(corpus, exist_ok=True)
    pages = int(subprocess.run(["grep", "-o", r"([0-9]* pages", os.path.join(out, "doc.log")],
                               capture_output=True, text=True).stdout.strip("(").split()[0])
    names = []
    for i in range(1000):
        length = SIZES[i % len(SIZES)]
        first = 1 + (i * 7) % max(1, pages - length)
        name = "note%04d.dvi" % i
        subprocess.run(["dviselect", "=%d:%d" % (first, first + length - 1), doc, os.path.join(corpus, name)],
                       check=True, capture_output=True)
        names.append(name)
    for i in range(8):
        name = "manual%d.dvi" % i
        shutil.copy(doc, os.path.join(corpus, name))
        names.append(name)
    for i in range(2):
        name = "large%d.dvi" % i
        shutil.copy(small, os.path.join(corpus, name))
        names.append(name)
    with open(listing, "w") as f:
        f.write("\n".join(names) + "\n")
    return corpus, names


def timed(cmd, cwd, env, runs, stdin=None):
    best, peak = None, 0
    for _ in range(runs):
        start = time.monotonic()
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, cwd=cwd, env=env, input=stdin,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        took = time.monotonic() - start
        best = took if best is None else min(best, took)
        try:
            peak = max(peak, int(r.stderr.strip().split("\n")[-1]))
        except ValueError:
            pass
    return best, peak


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    ap.add_argument("--runs", type=int, default=2)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    wordsift = os.path.join(build, "wordsift")
    env = dict(os.environ, ZELMARDIR=build)
    corpus, names = make_corpus(os.path.join(HERE, "out"))
    total_mb = sum(os.path.getsize(os.path.join(corpus, n)) for n in names) / 1e6
    print("corpus: %d documents, %.1f MB (%d short notes of 1 to 40 pages, 8 manuals, 2 of 5 MB)"
          % (len(names), total_mb, 1000))

    single = os.path.join(corpus, "single")
    shutil.rmtree(single, ignore_errors=True)
    os.makedirs(single)
    loop = 'for f in "$@"; do %s; done'
    results = {}
    results["a"] = timed(["bash", "-c", loop % 'dvi2tty "$f" > /dev/null', "_"] + names, corpus, env, args.runs)
    results["b"] = timed(["bash", "-c", loop % ('"%s" -q "$f" "single/${f%%.dvi}.txt"' % wordsift), "_"] + names,
                         corpus, env, args.runs)
    cores = os.cpu_count() or 1
    for key, jobs in (("c", 1), ("d", cores)):
        out = os.path.join(corpus, "batch%s" % key)
        shutil.rmtree(out, ignore_errors=True)
        results[key] = timed([wordsift, "-q", "--batch", "--output-dir", out, "-j", str(jobs), "-"], corpus, env,
                             args.runs, stdin="\n".join(names) + "\n")
    labels = {"a": "(a) dvi2tty, once per file", "b": "(b) wordsift, once per file",
              "c": "(c) wordsift --batch -j 1", "d": "(d) wordsift --batch -j %d" % cores}
    for key in "abcd":
        took, peak = results[key]
        print("  %-32s %8.2f s  %8.0f documents/s  peak RSS %7d KB" % (labels[key], took, len(names) / took, peak))
    print("  (a)/(d) %.1f   (b)/(c) %.1f" % (results["a"][0] / results["d"][0], results["b"][0] / results["c"][0]))

    differ = 0
    for key in "cd":
        for n in names:
            base = n[:-4] + ".txt"
            with open(os.path.join(single, base), "rb") as f1, open(os.path.join(corpus, "batch" + key, base), "rb") as f2:
                if f1.read() != f2.read():
                    differ += 1
    print("texts of (c) and (d) that differ from the single-file conversion: %d of %d" % (differ, 2 * len(names)))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
