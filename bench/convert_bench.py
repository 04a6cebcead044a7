#!/usr/bin/env python3
"""Converter speed on large real DVI files, beside dvi2tty, catdvi and a floor.

Corpus, made once in bench/out (delete the folder to make it again):
  * big.dvi, about 50 MB: a long LaTeX document (the licence texts of the
    system in several fonts and sizes) typeset with TeX Live, copies joined
    with dviconcat; small.dvi, about 5 MB, the same way, to show that the
    peak memory does not grow with the file.
  * the largest DVI file typeset from TeX Live's own documentation sources:
    the KOMA-Script .dtx sources that texlive-latex-recommended installs
    (typeset with Computer Modern, since their font package is not
    installed here; the text and its structure are unchanged).
  * one.dvi, a one-page document, for the start-up time.

For each large file, wordsift (the shipped default tables: build/data/plain.wst
through ZELMARDIR=build), wordsift --spacing=adaptive (named adaptive),
dvi2tty, catdvi and dvi_floor (a walker that reads
every DVI command and its parameters, keeps the position stack and writes
nothing) run one after the other in turn, --runs times. Printed: each
program's median wall time, MB/s and peak resident memory, the ratios
wordsift/dvi2tty, wordsift/floor and catdvi/wordsift, and the median
processor time (user and system, all threads) of both spacing modes.

Start-up: the median wall time of wordsift on one.dvi, and, when valgrind is
installed, the instructions of that run by part (kpathsea's initialisation,
finding and opening the parameter file, loading its tables, the TFM searches
and reads), from callgrind.

--baseline PATH adds another wordsift binary (an older build) to every
comparison, so that before and after are measured in the same run; given
more than once, the binaries are named baseline1, baseline2, ...

    bench/convert_bench.py [--build build] [--size-mb 50] [--small-mb 5] [--runs 5] [--baseline PATH]...
"""
import argparse
import glob
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TEXTS = ["GPL-3", "GFDL-1.3", "Apache-2.0", "LGPL-2.1", "MPL-2.0", "Artistic"]
DOC_SOURCES = "/usr/share/texlive/texmf-dist/source/latex/koma-script"


def tex_escape(line):
    out = []
    for ch in line:
        if ch in "#$%&_{}":
            out.append("\\" + ch)
        elif ch == "\\":
            out.append("\\textbackslash{}")
        elif ch == "~":
            out.append("\\textasciitilde{}")
        elif ch == "^":
            out.append("\\textasciicircum{}")
        elif ord(ch) < 128:
            out.append(ch)
    return "".join(out)


def make_document(path):
    parts = ["\\documentclass{article}\n\\begin{document}\n"]
    for _ in range(4):
        for name in TEXTS:
            with open(os.path.join("/usr/share/common-licenses", name), errors="replace") as f:
                lines = f.read().splitlines()
            parts.append("\\section{%s}\n" % name)
            for i, line in enumerate(lines):
                text = tex_escape(line)
                if i % 17 == 3:
                    text = "\\textit{%s}" % text
                elif i % 23 == 5:
                    text = "\\textbf{%s}" % text
                elif i % 29 == 7:
                    text = "{\\small\\texttt{%s}}" % text
                parts.append(text + "\n")
    parts.append("\\end{document}\n")
    with open(path, "w") as f:
        f.write("".join(parts))


def run(cmd, cwd, timeout=None):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=timeout)


def joined(out, name, one, size_mb):
    """dviconcat copies of one into name until it holds about size_mb MB."""
    path = os.path.join(out, name)
    if not os.path.exists(path) or os.path.getsize(path) < 0.95 * size_mb * 1e6:
        copies = max(1, round(size_mb * 1e6 / os.path.getsize(os.path.join(out, one))))
        run(["dviconcat", "-o", name] + [one] * copies, out)
    return path


def make_corpus(out, size_mb, small_mb):
    if not os.path.exists(os.path.join(out, "doc.dvi")):
        make_document(os.path.join(out, "doc.tex"))
        run(["latex", "-interaction=batchmode", "doc.tex"], out)
    if not os.path.exists(os.path.join(out, "one.dvi")):
        with open(os.path.join(out, "one.tex"), "w") as f:
            f.write("\\documentclass{article}\n\\begin{document}\n\\section{One page}\n"
                    "A page of text in \\textit{italics}, \\textbf{bold} and \\texttt{typewriter}"
                    " type, with a hyphen-\\linebreak ated word.\n\\end{document}\n")
        run(["latex", "-interaction=batchmode", "one.tex"], out)
    return (joined(out, "big.dvi", "doc.dvi", size_mb), joined(out, "small.dvi", "doc.dvi", small_mb))


def texlive_doc(out):
    """The largest DVI file typeset from the KOMA-Script sources, or None."""
    work = os.path.join(out, "tldoc")
    done = os.path.join(work, "largest")
    if os.path.exists(done):
        with open(done) as f:
            name = f.read().strip()
        return os.path.join(work, name) if name else None
    if not os.path.isdir(DOC_SOURCES):
        print("no TeX Live documentation sources at %s (package texlive-latex-recommended)" % DOC_SOURCES)
        return None
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(DOC_SOURCES, work)
    sources = sorted(glob.glob(os.path.join(work, "*.dtx")), key=os.path.getsize, reverse=True)
    for src in sources:
        with open(src, encoding="latin-1") as f:
            text = f.read()
        with open(src, "w", encoding="latin-1") as f:
            f.write(re.sub(r"^\\usepackage\{libertinus\}$", "", text, flags=re.M))
    best, best_size = "", 0
    for src in sources[:10]:
        name = os.path.splitext(os.path.basename(src))[0]
        try:
            run(["latex", "-interaction=nonstopmode", name + ".dtx"], work, timeout=300)
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
            pass   # a warning-level failure still leaves a usable DVI file
        dvi = os.path.join(work, name + ".dvi")
        if os.path.exists(dvi) and os.path.getsize(dvi) > best_size:
            best, best_size = name + ".dvi", os.path.getsize(dvi)
    with open(done, "w") as f:
        f.write(best)
    if not best:
        print("none of the KOMA-Script sources could be typeset")
    return os.path.join(work, best) if best else None


def timed(cmd, cwd, env):
    """Wall time and processor time (user and system, of all the run's
    threads) in seconds of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise subprocess.CalledProcessError(child.returncode, cmd)
    return wall, usage.ru_utime + usage.ru_stime


def peak_rss(cmd, cwd, env):
    """Peak resident memory in KB of one run, from /usr/bin/time (the
    resource usage of a child of this script would count the script's own
    memory, which the child shares until it starts the program)."""
    if not os.path.exists("/usr/bin/time"):
        return 0
    res = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True)
    return int(res.stderr.strip().splitlines()[-1])


def compare(path, programs, runs, env, converters):
    times = {name: [] for name, _ in programs}
    cpu = {name: [] for name, _ in programs}
    peak = {name: peak_rss(cmd + [path], os.path.dirname(path), env) for name, cmd in programs}
    for _ in range(runs):
        for name, cmd in programs:
            wall, used = timed(cmd + [path], os.path.dirname(path), env)
            times[name].append(wall)
            cpu[name].append(used)
    size = os.path.getsize(path) / 1e6
    print("\n%s: %.1f MB; %d runs each, in turn" % (path, size, runs))
    med = {name: statistics.median(times[name]) for name, _ in programs}
    for name, _ in programs:
        print("  %-9s median %7.3f s  %7.1f MB/s  peak RSS %7d KB" % (name, med[name], size / med[name], peak[name]))
    for name in converters:
        print("  %s/dvi2tty %.2f   %s/floor %.2f   catdvi/%s %.1f" %
              (name, med[name] / med["dvi2tty"], name, med[name] / med["floor"], name, med["catdvi"] / med[name]))
    print("  adaptive/wordsift (the adaptive spacing against the classic) %.2f" % (med["adaptive"] / med["wordsift"]))
    # The adaptive mode lays pages out on a second thread: its processor
    # time is more than its wall time.
    used = {name: statistics.median(cpu[name]) for name in ("wordsift", "adaptive")}
    print("  processor time: wordsift %.3f s, adaptive %.3f s, adaptive/wordsift %.2f" %
          (used["wordsift"], used["adaptive"], used["adaptive"] / used["wordsift"]))
    return med, peak


def startup_profile(wordsift, one, env):
    """Instructions of a wordsift run on one.dvi by part, from callgrind."""
    print("  %s:" % wordsift)
    if not shutil.which("valgrind"):
        print("  (valgrind not installed: no start-up breakdown)")
        return
    cg = one + ".callgrind"
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + cg, wordsift, "-q", one],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--auto=no", "--threshold=100", cg],
                          capture_output=True, text=True, check=True).stdout
    total = 0
    inclusive = {}
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+) \([^)]*\)\s+(.*)$", line)
        if not m:
            continue
        count = int(m.group(1).replace(",", ""))
        what = m.group(2)
        if what.startswith("PROGRAM TOTALS"):
            total = count
            continue
        fn = re.sub(r"^[^:]*:", "", what.split(" [")[0])
        inclusive[fn] = max(inclusive.get(fn, 0), count)
    # Each part by the names its function has had (the first found counts).
    parts = [
        ("kpathsea given the program name", ["kpathsea_set_program_name", "kpse_set_program_name"]),
        ("parameter file found and opened: kpathsea reads", ["kpathsea_open_file", "open_data_file()"]),
        ("  its configuration and ls-R files here", ["kpathsea_init_db"]),
        ("font and layout encodings loaded (load_layout)", ["table_loader::load_layout(", "load_layout(unsigned int"]),
        ("font definitions (TFM search and read)", ["wordsift::font_set::define(", "dvi_fnt_def(unsigned int)"]),
        ("  of which the TFM searches (kpathsea_find_file)", ["wordsift::file_search::find_tfm(", "kpse_find_file"]),
    ]
    print("  callgrind, instructions: %d in all" % total)
    for label, names in parts:
        for name in names:
            found = [count for fn, count in inclusive.items() if fn.startswith(name) or name in fn]
            if found:
                count = max(found)
                print("    %-50s %11d  %5.1f%%" % (label, count, 100.0 * count / total))
                break
    os.remove(cg)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--size-mb", type=float, default=50)
    ap.add_argument("--small-mb", type=float, default=5)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--baseline", action="append", default=[], help="another wordsift binary to compare")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    out = os.path.join(HERE, "out")
    os.makedirs(out, exist_ok=True)
    wordsift = os.path.join(build, "wordsift")
    floor = os.path.join(build, "bench", "dvi_floor")
    for tool in ("latex", "dviconcat", "dvi2tty", "catdvi"):
        if not shutil.which(tool):
            sys.exit("convert_bench: %s is not installed" % tool)
    for tool in (wordsift, floor, os.path.join(build, "data", "plain.wst")):
        if not os.path.exists(tool):
            sys.exit("convert_bench: %s is missing; build first" % tool)
    env = dict(os.environ, ZELMARDIR=build)

    big, small = make_corpus(out, args.size_mb, args.small_mb)
    doc = texlive_doc(out)
    one = os.path.join(out, "one.dvi")

    programs = [
        ("wordsift", [wordsift, "-q"]),
        ("adaptive", [wordsift, "-q", "--spacing=adaptive"]),
        ("dvi2tty", ["dvi2tty"]),
        ("catdvi", ["catdvi"]),
        ("floor", [floor]),
    ]
    baselines = [os.path.abspath(b) for b in args.baseline]
    names = ["baseline"] if len(baselines) == 1 else ["baseline%d" % (i + 1) for i in range(len(baselines))]
    for i, (name, path) in enumerate(zip(names, baselines)):
        programs.insert(2 + i, (name, [path, "-q"]))
    converters = ["wordsift", "adaptive"] + names
    _, peak_big = compare(big, programs, args.runs, env, converters)
    _, peak_small = compare(small, programs, args.runs, env, converters)
    if doc:
        compare(doc, programs, args.runs, env, converters)
    for name in converters:
        print("\n%s peak RSS: %d KB on %.1f MB, %d KB on %.1f MB" %
              (name, peak_big[name], os.path.getsize(big) / 1e6, peak_small[name], os.path.getsize(small) / 1e6))

    starters = [("wordsift", [wordsift, "-q", one]), ("dvi2tty", ["dvi2tty", one])]
    starters += [(name, [path, "-q", one]) for name, path in zip(names, baselines)]
    starts = {name: [] for name, _ in starters}
    for _ in range(max(20, args.runs)):
        for name, cmd in starters:
            starts[name].append(timed(cmd, out, env)[0])
    print("\nstart-up on %s (%d bytes), median of %d runs:" % (one, os.path.getsize(one), len(starts["wordsift"])))
    for name, _ in starters:
        print("  %-9s %6.1f ms" % (name, 1000 * statistics.median(starts[name])))
    startup_profile(wordsift, one, env)
    for path in baselines:
        startup_profile(path, one, env)


if __name__ == "__main__":
    main()
