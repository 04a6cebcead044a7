#!/usr/bin/env python3
"""The GNU parallel recipe of contrib/parallel-batch.sh gives the records of
one batch run over the same list: documents typeset here with plain TeX,
copied under many names, with a damaged file among them.

    parallel_recipe.py WORDSIFT BUILD_DIR SOURCE_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

DOCS = [
    r"Short note.\bye",
    r"A longer paragraph of text that wraps over more than one line of the page, "
    r"so that the converter rebuilds line breaks and word spaces.\bye",
    r"First page.\vfill\eject Second page with more words.\bye",
]


def main():
    wordsift, build, source = (os.path.abspath(a) for a in sys.argv[1:4])
    if not shutil.which("parallel") or not shutil.which("tex"):
        print("parallel or tex missing: skipped")
        return 0
    work = tempfile.mkdtemp(prefix="parallel-recipe.")
    try:
        corpus = os.path.join(work, "corpus")
        os.makedirs(os.path.join(corpus, "sub"))
        typeset = []
        for i, text in enumerate(DOCS):
            with open(os.path.join(work, "d%d.tex" % i), "w") as f:
                f.write(text + "\n")
            subprocess.run(["tex", "-interaction=batchmode", "d%d.tex" % i], cwd=work,
                           stdout=subprocess.DEVNULL, check=True)
            typeset.append(os.path.join(work, "d%d.dvi" % i))
        for k in range(90):
            folder = corpus if k % 2 else os.path.join(corpus, "sub")
            shutil.copy(typeset[k % len(typeset)], os.path.join(folder, "doc%03d.dvi" % k))
        with open(os.path.join(corpus, "damaged.dvi"), "wb") as f:
            f.write(open(typeset[0], "rb").read()[:100])
        env = dict(os.environ, ZELMARDIR=build, WORDSIFT=wordsift)

        recipe = subprocess.run([os.path.join(source, "contrib", "parallel-batch.sh"), corpus, "2", "7"],
                                env=env, capture_output=True)
        names = subprocess.run("find . -name '*.dvi' -type f | sort", shell=True, cwd=corpus,
                               capture_output=True, text=True, check=True).stdout
        one = subprocess.run([wordsift, "-q", "--batch", "--json", "-"], input=names.encode(), cwd=corpus,
                             env=env, capture_output=True)
        failures = 0
        lines = one.stdout.decode().splitlines()
        if one.returncode != 8 or len(lines) != 91:
            print("one batch run: exit %d, %d records" % (one.returncode, len(lines)))
            failures += 1
        if recipe.stdout != one.stdout:
            print("the parallel recipe's records differ from one batch run")
            failures += 1
        damaged = [r for r in map(json.loads, lines) if r["file"] == "./damaged.dvi"]
        if len(damaged) != 1 or damaged[0].get("exit_code") != 5:
            print("the damaged file is not recorded as a failure: %s" % damaged)
            failures += 1
        print("%d passed, %d failed" % (3 - failures, failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
