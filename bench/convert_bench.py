#!/usr/bin/env python3
"""Converter speed on a large real DVI file, beside dvi2tty and catdvi.

Typesets a long LaTeX document (the licence texts of the system, in several
fonts) with TeX Live, joins copies of it with dviconcat to about the size
asked for, then times wordsift, dvi2tty and catdvi on the same file, one
after the other in turn, and prints each program's median wall time and its
ratio to wordsift's.

    bench/convert_bench.py [--build build] [--size-mb 50] [--runs 5]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TEXTS = ["GPL-3", "GFDL-1.3", "Apache-2.0", "LGPL-2.1", "MPL-2.0", "Artistic"]
FONTS = "cmr10 cmbx10 cmti10 cmsl10 cmtt10 cmr12 cmbx12 cmr17 cmr7 cmr8 cmr9 cmbx9 cmtt9 cmti9"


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
    for rounds in range(4):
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


def table_source():
    out = ["(output DEFAULT (NEWLINE 10) (WORDSPACE 32) (NEWPAGE 12) (START) (END)",
           " (hyphen 45) (period 46) (comma 44) (colon 58) (semicolon 59) (lparen 40) (rparen 41)",
           " (ff (102 102)) (fi (102 105)) (fl (102 108)) (ffi (102 102 105)) (ffl (102 102 108))"]
    font = ["(font (%s)" % FONTS,
            " (45 hyphen) (46 period) (44 comma) (58 colon) (59 semicolon) (40 lparen) (41 rparen)",
            " (11 ff) (12 fi) (13 fl) (14 ffi) (15 ffl)"]
    for c in range(128):
        ch = chr(c)
        if ch.isalnum():
            name = ch if ch.isalpha() else "d" + ch
            out.append(" (%s %d)" % (name, c))
            font.append(" (%d %s)" % (c, name))
    rules = "(conversion DEFAULT ((hyphen NEWLINE) ()) ((WORDSPACE WORDSPACE) WORDSPACE))\n"
    return "".join(out) + ")\n" + "".join(font) + ")\n" + rules


def run(cmd, cwd):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--size-mb", type=float, default=50)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()

    out = os.path.join(HERE, "out")
    os.makedirs(out, exist_ok=True)
    wordsift = os.path.join(args.build, "wordsift")
    siftcomp = os.path.join(args.build, "siftcomp")
    for tool in ("latex", "dviconcat", "dvi2tty", "catdvi"):
        if not shutil.which(tool):
            sys.exit("convert_bench: %s is not installed" % tool)

    big = os.path.join(out, "big.dvi")
    if not os.path.exists(big) or os.path.getsize(big) < args.size_mb * 1e6:
        make_document(os.path.join(out, "doc.tex"))
        run(["latex", "-interaction=batchmode", "doc.tex"], out)
        one = os.path.getsize(os.path.join(out, "doc.dvi"))
        copies = max(1, int(args.size_mb * 1e6 / one + 0.999))
        run(["dviconcat", "-o", "big.dvi"] + ["doc.dvi"] * copies, out)
    with open(os.path.join(out, "bench.par"), "w") as f:
        f.write(table_source())
    run([siftcomp, "-q", "bench.par", "bench.wst"], out)

    size = os.path.getsize(big)
    programs = [
        ("wordsift", [wordsift, "-q", "-d", "bench.wst", "big.dvi"]),
        ("dvi2tty", ["dvi2tty", "big.dvi"]),
        ("catdvi", ["catdvi", "big.dvi"]),
    ]
    times = {name: [] for name, _ in programs}
    for _ in range(args.runs):
        for name, cmd in programs:
            start = time.perf_counter()
            run(cmd, out)
            times[name].append(time.perf_counter() - start)

    print("DVI file: %s, %.1f MB; %d runs each, alternating" % (big, size / 1e6, args.runs))
    base = statistics.median(times["wordsift"])
    for name, _ in programs:
        med = statistics.median(times[name])
        print("%-9s median %7.3f s  (%6.1f MB/s)  ratio to wordsift %5.2f" % (name, med, size / 1e6 / med, med / base))


if __name__ == "__main__":
    main()
