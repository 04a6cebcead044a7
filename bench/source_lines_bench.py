#!/usr/bin/env python3
"""Where each word stands: how often wordsift's source lines are right, and
what --json, -s and --spell cost beside plain conversion.

Accuracy. Multi-file LaTeX documents are typeset with latex -synctex=1:
  * TeX Live's Estonian and Slovenian introductions to LaTeX (texlive-doc
    sources: a main file that \\inputs and \\includes chapter files; a
    package the machine lacks is given a stub, see STUBS);
  * three documents built here from the licence texts in
    /usr/share/common-licenses, each a main file with \\include'd or
    \\input'ted parts: a book with roman-numbered front matter, footnotes and
    \\mag=1200; a two-column article with display math and footnotes; a
    report with sections, lists and footnotes.
The words of `wordsift --json` are aligned with the words of the source
files (the source read as TeX reads it: \\input and \\include expanded in
place, comments and control-sequence names dropped) by difflib's longest
matching blocks; in each block of at least MIN_BLOCK words the source gives
each typeset word its true file and line. Printed per document: the words
aligned, and the share of them that wordsift placed on their true file and
line (a word that got no place counts as wrong).

Speed. The 5 MB benchmark document (the licence texts of convert_bench.py,
repeated until the DVI file holds about 5 MB, typeset with -synctex=1):
median wall time of plain conversion, -s, --json and --spell (hunspell),
and of two peers of --spell without source lines (the -l text piped
through `hunspell -l`; `hunspell -t -l` on the LaTeX source), --runs times
each in turn.

    bench/source_lines_bench.py [--build build] [--runs 5] [--size-mb 5]
"""
import argparse
import difflib
import gzip
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import convert_bench  # noqa: E402  (the benchmark document and TeX escaping)

DOCS = "/usr/share/doc/texlive-doc/latex"
MIN_BLOCK = 3
# Packages that some TeX Live documents load and that only change looks.
# (latex runs in nonstopmode: what a stub lacks costs an error message and
# a little of the typeset text, never the document).
STUBS = {
    "numprint.sty": "\\ProvidesPackage{numprint}\\newcommand\\numprint[1]{#1}\\DeclareOption*{}\\ProcessOptions\n",
    "IEEEtrantools.sty": "\\ProvidesPackage{IEEEtrantools}\\DeclareOption*{}\\ProcessOptions\n",
    "eurosans.sty": "\\ProvidesPackage{eurosans}\\providecommand\\euro{EUR}\n",
    "europs.sty": "\\ProvidesPackage{europs}\\providecommand\\euro{EUR}\\providecommand\\EUR{EUR}\n",
}
WORD = re.compile(r"[^\W\d_]+")
COMMAND = re.compile(r"\\([A-Za-z@]+\*?|.)")
INPUT = re.compile(r"\\(?:input|include)\{([^}]+)\}")


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def source_tokens(folder, name, out, seen):
    """(word, file, line) of name and the files it inputs, in reading order."""
    path = os.path.join(folder, name if name.endswith(".tex") else name + ".tex")
    if not os.path.exists(path) or path in seen:
        return
    seen.add(path)
    rel = os.path.relpath(path, folder)
    for number, line in enumerate(read_text(path).splitlines(), 1):
        line = re.sub(r"(?<!\\)%.*", "", line)
        pos = 0
        for m in INPUT.finditer(line):
            for w in WORD.findall(COMMAND.sub(" ", line[pos:m.start()])):
                out.append((w.lower(), rel, number))
            source_tokens(folder, m.group(1), out, seen)
            pos = m.end()
        for w in WORD.findall(COMMAND.sub(" ", line[pos:])):
            out.append((w.lower(), rel, number))


def typeset_tokens(wordsift, folder, dvi, env):
    res = subprocess.run([wordsift, "-q", "--json", dvi], cwd=folder, env=env, capture_output=True, text=True,
                         errors="replace", check=True)
    out = []
    for line in res.stdout.splitlines():
        for w in json.loads(line)["words"]:
            for t in WORD.findall(w["text"]):
                out.append((t.lower(), os.path.normpath(w["file"]) if "file" in w else None, w.get("line")))
    return out


def accuracy(wordsift, folder, main, env):
    dvi = os.path.splitext(main)[0] + ".dvi"
    typeset = typeset_tokens(wordsift, folder, dvi, env)
    source = []
    source_tokens(folder, main, source, set())
    matcher = difflib.SequenceMatcher(None, [t[0] for t in typeset], [s[0] for s in source], autojunk=False)
    aligned = right = written = 0
    wrong_examples = []
    for block in matcher.get_matching_blocks():
        if block.size < MIN_BLOCK:
            continue
        for k in range(block.size):
            t, s = typeset[block.a + k], source[block.b + k]
            aligned += 1
            if t[1] and not t[1].endswith(".tex"):
                written += 1   # read back from a file the run wrote (examples, contents)
            if t[1] == s[1] and t[2] == s[2]:
                right += 1
            elif len(wrong_examples) < 5:
                wrong_examples.append("%s: %s:%s, true %s:%s" % (t[0], t[1], t[2], s[1], s[2]))
    return len(typeset), aligned, right, written, wrong_examples


def latex(folder, main, runs=1):
    for _ in range(runs):
        subprocess.run(["latex", "-synctex=1", "-interaction=nonstopmode", main], cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    return os.path.exists(os.path.join(folder, os.path.splitext(main)[0] + ".dvi"))


def texlive_document(out, package, main):
    src = os.path.join(DOCS, package, "src")
    work = os.path.join(out, package)
    if not os.path.isdir(src):
        return None
    if not os.path.exists(os.path.join(work, os.path.splitext(main)[0] + ".dvi")):
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(src, work)
        for name in os.listdir(work):
            if name.endswith(".gz"):
                with gzip.open(os.path.join(work, name)) as f, open(os.path.join(work, name[:-3]), "wb") as g:
                    g.write(f.read())
        for name, text in STUBS.items():
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        if not latex(work, main, runs=2):
            print("%s: latex gave no DVI file (a package missing?); skipped" % package)
            return None
    return work


def licence_lines(name, limit=None):
    lines = [convert_bench.tex_escape(line) for line in read_text(os.path.join("/usr/share/common-licenses", name)).splitlines()]
    return lines[:limit] if limit else lines


def built_document(out, kind):
    """A main file and parts from licence texts; returns (folder, main)."""
    work = os.path.join(out, kind)
    if os.path.exists(os.path.join(work, "main.dvi")):
        return work
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    parts = {"GPL-3": "gpl", "Apache-2.0": "apache", "MPL-2.0": "mpl"}

    def part(name, lines, every_footnote, math):
        body = []
        for i, line in enumerate(lines):
            if i % every_footnote == every_footnote - 1 and line.strip():
                # A made-up word of letters for the line number keeps the
                # notes apart in the alignment.
                tag = "".join(chr(ord("a") + int(d)) for d in str(i))
                line += "\\footnote{Note %s on the %s text, set in the foot of the page.}" % (tag, name)
            if math and i % 40 == 20:
                body.append("\\[ \\sum_{k=1}^{n} a_k x^k = \\int_0^1 f(t)\\,dt \\]")
            body.append(line)
        return "\n".join(body) + "\n"

    if kind == "book":
        main = ["\\mag=1200", "\\documentclass{book}", "\\begin{document}", "\\frontmatter",
                "\\chapter{Preface}", "\\input{preface}", "\\mainmatter"]
        with open(os.path.join(work, "preface.tex"), "w") as f:
            f.write(part("preface", licence_lines("LGPL-2.1", 60), 15, False))
        for name, stem in parts.items():
            main += ["\\chapter{The %s text}" % name, "\\include{%s}" % stem]
            with open(os.path.join(work, stem + ".tex"), "w") as f:
                f.write(part(name, licence_lines(name, 300), 25, False))
    elif kind == "twocolumn":
        main = ["\\documentclass[twocolumn]{article}", "\\usepackage[T1]{fontenc}", "\\begin{document}"]
        for name, stem in parts.items():
            main += ["\\section{The %s text}" % name, "\\input{%s}" % stem]
            with open(os.path.join(work, stem + ".tex"), "w") as f:
                f.write(part(name, licence_lines(name, 300), 30, True))
    else:
        main = ["\\documentclass{report}", "\\begin{document}", "\\pagenumbering{roman}", "\\tableofcontents",
                "\\clearpage\\pagenumbering{arabic}"]
        for name, stem in parts.items():
            main += ["\\chapter{%s}" % name, "\\section{The text}", "\\input{%s}" % stem,
                     "\\begin{itemize}", "\\item One point about the %s text." % name,
                     "\\item Another point, with a footnote.\\footnote{The note of the list.}",
                     "\\end{itemize}"]
            with open(os.path.join(work, stem + ".tex"), "w") as f:
                f.write(part(name, licence_lines(name, 300), 40, True))
    main.append("\\end{document}")
    with open(os.path.join(work, "main.tex"), "w") as f:
        f.write("\n".join(main) + "\n")
    latex(work, "main.tex", runs=2)
    return work


def speed(wordsift, out, size_mb, runs, env):
    work = os.path.join(out, "speed")
    os.makedirs(work, exist_ok=True)
    dvi = os.path.join(work, "doc.dvi")
    if not os.path.exists(dvi):
        convert_bench.make_document(os.path.join(work, "one.tex"))
        latex(work, "one.tex")
        copies = max(1, round(size_mb * 1e6 / os.path.getsize(os.path.join(work, "one.dvi"))))
        with open(os.path.join(work, "one.tex")) as f:
            text = f.read()
        head, body = text.split("\\begin{document}\n", 1)
        body = body.rsplit("\\end{document}", 1)[0]
        with open(os.path.join(work, "doc.tex"), "w") as f:
            f.write(head + "\\begin{document}\n" + body * copies + "\\end{document}\n")
        latex(work, "doc.tex")
    size = os.path.getsize(dvi) / 1e6
    # Beside them, two peers of --spell: the -l text piped through
    # hunspell -l (no places), and hunspell's TeX mode on the source.
    modes = [("plain", [wordsift, "-q", "doc.dvi"]), ("-s", [wordsift, "-q", "-s", "doc.dvi"]),
             ("--json", [wordsift, "-q", "--json", "doc.dvi"]), ("--spell", [wordsift, "-q", "--spell", "doc.dvi"]),
             ("-l|hunspell -l", ["sh", "-c", wordsift + " -q -l doc.dvi | hunspell -l -d en_US"]),
             ("hunspell -t -l", ["sh", "-c", "hunspell -t -l -d en_US < doc.tex"])]
    times = {name: [] for name, _ in modes}
    for _ in range(runs):
        for name, cmd in modes:
            start = time.perf_counter()
            subprocess.run(cmd, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times[name].append(time.perf_counter() - start)
    print("\n%s: %.1f MB DVI, %.1f MB SyncTeX; %d runs each, in turn" %
          (dvi, size, os.path.getsize(os.path.join(work, "doc.synctex.gz")) / 1e6, runs))
    base = statistics.median(times["plain"])
    for name, _ in modes:
        med = statistics.median(times[name])
        print("  %-15s median %7.3f s  %6.1f MB/s  %6.2f x plain" % (name, med, size / med, med / base))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--size-mb", type=float, default=5)
    ap.add_argument("--no-speed", action="store_true")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    wordsift = os.path.join(build, "wordsift")
    env = dict(os.environ, ZELMARDIR=build, LC_ALL="en_US.UTF-8")
    out = os.path.join(HERE, "out", "source_lines")
    os.makedirs(out, exist_ok=True)

    docs = []
    for package, main_file in [("lshort-estonian", "lshort-ee.tex"), ("lshort-slovenian", "lshort-slovenian.tex")]:
        folder = texlive_document(out, package, main_file)
        if folder:
            docs.append((package, folder, main_file))
    for kind in ["book", "twocolumn", "report"]:
        docs.append(("licences-" + kind, built_document(out, kind), "main.tex"))

    print("word-to-line accuracy (aligned in blocks of at least %d words):" % MIN_BLOCK)
    print("  (last column: without the words that SyncTeX places in a file the run wrote and read back,\n"
          "  such as the examples of the lshort documents or the table of contents)")
    total_aligned = total_right = total_written = 0
    for name, folder, main_file in docs:
        words, aligned, right, written, wrong = accuracy(wordsift, folder, main_file, env)
        total_aligned += aligned
        total_right += right
        total_written += written
        print("  %-20s %6d words typeset, %6d aligned, %6.2f %% on the right file and line, %6.2f %%" %
              (name, words, aligned, 100.0 * right / max(1, aligned), 100.0 * right / max(1, aligned - written)))
        for w in wrong:
            print("      e.g. %s" % w)
    print("  %-20s %6s                     %6d aligned, %6.2f %%%39.2f %%" %
          ("all", "", total_aligned, 100.0 * total_right / max(1, total_aligned),
           100.0 * total_right / max(1, total_aligned - total_written)))
    if not args.no_speed:
        speed(wordsift, out, args.size_mb, args.runs, env)


if __name__ == "__main__":
    main()
