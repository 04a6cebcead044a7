#!/usr/bin/env python3
"""Byte-identity of two wordsift binaries: the same input gives the same output.

    bench/identical.py --baseline OLD/wordsift --candidate build/wordsift
                       [--build build] [--quick] [--groups 1,3] [--seed N] [--jobs 2] [--keep]

Every case runs both binaries with the same arguments, environment (apart
from where each finds its default tables), standard input and working
folder layout, and compares the exit code, the standard output, the standard
error and every file the run leaves in its working folder (the output file
when an output operand is given). Each run gets a fresh working folder, a
time limit and a memory limit.

Groups:
  1  real documents typeset now with tex and latex (data/sample.tex, the
     documents of tests/e2e/test_e2e.cpp, documents TeX Live installs) under
     many option sets, and a few command-line errors
  2  bench/out/big.dvi, the 50 MB file of bench/convert_bench.py (built with
     its code when missing), under 8 option sets; skipped by --quick
  3  damaged DVI files made from sample.dvi: truncations, single fields and
     commands changed (preamble numbers, font definitions, postamble, commands
     a typeset file never has at that place) and seeded random byte changes
  4  damaged TFM files: sample.dvi with one of its fonts damaged (truncated,
     lengths and header words changed with and without a consistent length
     word, tables resized to their limits, random bytes), the fonts read from
     a folder of their own (TFMFONTS, MKTEXTFM=0)
  5  damaged parameter files: truncations, header positions and section
     counts changed and seeded random byte changes of the baseline's
     plain.wst, passed with -d
  6  random parameter files compiled with the baseline's siftcomp, on
     sample.dvi and on synthetic DVI files (random words with the moves of
     typeset text, and a sweep of horizontal and vertical moves across the
     spacing thresholds), which are converted with the shipped tables too

One line per group (cases, identical, different), then the first few
differences with a short diff. Exit status 0 when every case is identical,
1 when a case differs, 2 when a requested group could not run (a tool or
file it needs is missing). The scratch folder (under /tmp) is removed
unless a case differed or --keep is given, so that the inputs of differing
cases can be rerun. Typesetting uses a fixed date, so a seed always gives
the same cases.

Each binary is run with argv[0] "wordsift" and its own folder first on PATH,
so that messages naming the program (kpathsea's fatal errors do) are the
same for both while kpathsea still finds the binary's location. The
baseline's tables are those in data/ beside it (ZELMARDIR is its folder);
the candidate's are those of --build (default: the candidate's folder when
it has data/plain.wst, else the baseline's); groups 5 and 6 give both the
same -d file. MKTEXTFM=0 everywhere: a damaged font name must not start
font generation, whose files would change what the second binary finds.
"""
import argparse
import concurrent.futures
import difflib
import glob
import gzip
import os
import random
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True    # importing convert_bench leaves nothing in bench/

RUN_TIMEOUT = 60          # seconds for one run on a small input
BIG_TIMEOUT = 1200        # seconds for one run on big.dvi
TEX_TIMEOUT = 300         # seconds for one typesetting job
MEMORY_LIMIT = 4 << 30    # address space of one run; damaged tables may ask for much
DIFF_LINES = 14           # lines of one shown diff

# ---------------------------------------------------------------------------
# Running and comparing


def _limit_child():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def run_side(side, case, cwd):
    """One run of one binary: exit code, output streams and the files left in cwd."""
    binary, zelmardir, base_env = side
    env = dict(base_env)
    env.update(case.get("env", {}))
    env["ZELMARDIR"] = zelmardir
    env["PATH"] = os.path.dirname(binary) + os.pathsep + base_env.get("PATH", "/usr/bin:/bin")
    os.makedirs(cwd)
    result = {"timeout": False}
    start = time.perf_counter()
    try:
        proc = subprocess.run(["wordsift"] + case["args"], executable=binary, cwd=cwd, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=case.get("timeout", RUN_TIMEOUT), preexec_fn=_limit_child)
        result.update(rc=proc.returncode, stdout=proc.stdout, stderr=proc.stderr)
    except subprocess.TimeoutExpired:
        # Partial output depends on timing, so only the time-out itself counts.
        result.update(rc="timeout", stdout=b"", stderr=b"", timeout=True)
    except OSError as e:
        result.update(rc="cannot run: %s" % e, stdout=b"", stderr=b"")
    result["seconds"] = time.perf_counter() - start
    files = {}
    for dirpath, _, names in os.walk(cwd):
        for name in names:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, cwd)] = f.read()
    result["files"] = files
    shutil.rmtree(cwd, ignore_errors=True)
    return result


def first_difference(a, b):
    """Offset of the first byte where a and b differ (they are known to differ)."""
    step = 1 << 16
    i = 0
    while i < len(a) and a[i:i + step] == b[i:i + step]:
        i += step
    while i < len(a) and i < len(b) and a[i] == b[i]:
        i += 1
    return i


def short_diff(what, a, b):
    """A few lines of unified diff around the first difference of two byte strings."""
    at = first_difference(a, b)

    def window(data):
        """From two lines before the line of the difference to three lines after it."""
        start = at
        for _ in range(3):
            start = data.rfind(b"\n", 0, start)
            if start < 0:
                break
        start += 1
        end = at
        for _ in range(4):
            end = data.find(b"\n", end + 1)
            if end < 0:
                end = len(data)
                break
        return [line[:160] for line in data[start:end].decode("utf-8", "backslashreplace").splitlines()]

    lines = ["%s differs at byte %d (%d and %d bytes)" % (what, at, len(a), len(b))]
    diff = list(difflib.unified_diff(window(a), window(b), "baseline", "candidate", lineterm="", n=2))
    lines += ["  " + line for line in diff[2:2 + DIFF_LINES]]
    return lines


def compare_case(sides, case, run_dir):
    """Writes the case's input files, runs the case with both binaries, each
    in a fresh folder named after run_dir, and removes the inputs again when
    the results are the same (those of a difference stay for a rerun); returns (identical, both timed out, report lines, seconds of each
    run, the baseline's exit code)."""
    inputs = case.get("inputs", {})
    for path, content in inputs.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
    a, b = [run_side(side, case, "%s.%d" % (run_dir, i)) for i, side in enumerate(sides)]
    report = []
    if a["rc"] != b["rc"]:
        report.append("exit code %s and %s" % (a["rc"], b["rc"]))
    for stream in ("stdout", "stderr"):
        if a[stream] != b[stream]:
            report += short_diff(stream, a[stream], b[stream])
    for name in sorted(set(a["files"]) | set(b["files"])):
        fa, fb = a["files"].get(name), b["files"].get(name)
        if fa is None or fb is None:
            report.append("file %s left by the %s only" % (name, "baseline" if fb is None else "candidate"))
        elif fa != fb:
            report += short_diff("file " + name, fa, fb)
    if not report:
        for path in inputs:
            os.remove(path)
    return not report, a["timeout"] and b["timeout"], report, (a["seconds"], b["seconds"]), a["rc"]


# ---------------------------------------------------------------------------
# Typesetting


def typeset(workdir, filename, engine, source):
    """Typesets source (bytes) as workdir/filename with engine in batch mode;
    the DVI path, or None. A document that stops with an error still counts
    when it wrote pages."""
    os.makedirs(workdir, exist_ok=True)
    with open(os.path.join(workdir, filename), "wb") as f:
        f.write(source)
    # A fixed date makes the DVI file (its preamble comment, \today) the same
    # in every run, so that a seed always gives the same damaged files.
    env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000", FORCE_SOURCE_DATE="1")
    try:
        subprocess.run([engine, "-interaction=batchmode", filename], cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TEX_TIMEOUT)
    except (subprocess.TimeoutExpired, OSError):
        return None
    dvi = os.path.join(workdir, os.path.splitext(filename)[0] + ".dvi")
    return dvi if os.path.exists(dvi) and os.path.getsize(dvi) > 0 else None


def cpp_string_tokens(src):
    """Tokens of C++ source: ("s", bytes) for string literals, adjacent ones
    joined; ("i", name) for identifiers; ("p", char) for punctuation."""
    escapes = {ord("n"): 10, ord("t"): 9, ord("r"): 13, ord("f"): 12, ord("v"): 11, ord("a"): 7,
               ord("b"): 8, ord("\\"): 92, ord('"'): 34, ord("'"): 39, ord("?"): 63}
    word = re.compile(rb"\w+")
    hexdigits = re.compile(rb"[0-9a-fA-F]+")
    octdigits = re.compile(rb"[0-7]{1,3}")
    tokens = []
    i, n = 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith(b"//", i):
            i = src.find(b"\n", i)
            i = n if i < 0 else i
        elif src.startswith(b"/*", i):
            i = src.find(b"*/", i)
            i = n if i < 0 else i + 2
        elif c == 34:   # "
            out = bytearray()
            i += 1
            while src[i] != 34:
                if src[i] == 92:
                    e = src[i + 1]
                    if e == ord("x"):
                        m = hexdigits.match(src, i + 2)
                        out.append(int(m.group(), 16) & 0xFF)
                        i = m.end()
                    elif 48 <= e <= 55:
                        m = octdigits.match(src, i + 1)
                        out.append(int(m.group(), 8) & 0xFF)
                        i = m.end()
                    else:
                        out.append(escapes[e])
                        i += 2
                else:
                    out.append(src[i])
                    i += 1
            i += 1
            if tokens and tokens[-1][0] == "s":
                tokens[-1] = ("s", tokens[-1][1] + bytes(out))
            else:
                tokens.append(("s", bytes(out)))
        elif c == 39:   # a character literal
            i += 1
            while src[i] != 39:
                i += 2 if src[i] == 92 else 1
            i += 1
            tokens.append(("p", "'"))
        elif (c < 128 and chr(c).isalnum()) or c == 95:
            m = word.match(src, i)
            tokens.append(("i", m.group().decode()))
            i = m.end()
        elif chr(c).isspace():
            i += 1
        else:
            tokens.append(("p", chr(c)))
            i += 1
    return tokens


def plain_document(body):
    """The plain TeX frame the end-to-end tests put around a body."""
    return b"\\parindent=0pt \\nopagenumbers\n" + body + b"\n\\bye\n"


def latex_t1_document(preamble, body):
    """The LaTeX frame (T1, no page numbers) the end-to-end tests use."""
    return (b"\\documentclass{article}\n\\usepackage[T1]{fontenc}\n" + preamble +
            b"\\pagestyle{empty}\n\\begin{document}\n\\noindent " + body + b"\n\\end{document}\n")


def e2e_documents():
    """(name, engine, source) of every document tests/e2e/test_e2e.cpp typesets."""
    with open(os.path.join(ROOT, "tests", "e2e", "test_e2e.cpp"), "rb") as f:
        t = cpp_string_tokens(f.read())

    def s(k):
        return k < len(t) and t[k][0] == "s"

    docs = []
    for k in range(len(t) - 8):
        if t[k] == ("i", "plain_case") and t[k + 1] == ("p", "{") and s(k + 2) and s(k + 4):
            docs.append((t[k + 2][1].decode(), "tex", plain_document(t[k + 4][1])))
        elif t[k] == ("i", "latex_case") and t[k + 1] == ("p", "{") and s(k + 2) and s(k + 4) and s(k + 6):
            docs.append((t[k + 2][1].decode(), "latex", latex_t1_document(t[k + 4][1], t[k + 6][1])))
        elif (t[k] == ("i", "typeset") and t[k + 1] == ("p", "(") and s(k + 2) and s(k + 4)
              and t[k + 6] == ("i", "plain") and t[k + 7] == ("p", "(") and s(k + 8)):
            docs.append((t[k + 2][1].decode(), t[k + 4][1].decode(), plain_document(t[k + 8][1])))
    if len(docs) < 10:
        sys.exit("identical: found only %d documents in tests/e2e/test_e2e.cpp; its layout changed" % len(docs))
    return docs


DOC_ROOTS = ["/usr/share/doc/texlive-doc", "/usr/share/texlive/texmf-dist/doc"]


def installed_documents():
    """(name, engine, file name, source) of documents from TeX Live's installed
    files that typeset without packages beyond the basic ones; those not
    installed are left out."""
    def kpse(name):
        try:
            path = subprocess.run(["kpsewhich", name], capture_output=True, text=True).stdout.strip()
        except OSError:
            return None
        return path or None

    def doc(rel):
        for root in DOC_ROOTS:
            if os.path.exists(os.path.join(root, rel)):
                return os.path.join(root, rel)
        return None

    def read(path):
        opener = gzip.open if path.endswith(".gz") else open
        with opener(path, "rb") as f:
            return f.read()

    wanted = [
        ("story", "tex", "story-run.tex", kpse("story.tex"), lambda _: b"\\input story\n\\end\n"),
        ("sample2e", "latex", "sample2e.tex", kpse("sample2e.tex"), read),
        ("small2e", "latex", "small2e.tex", kpse("small2e.tex"), read),
        ("btxdoc", "latex", "btxdoc.tex", doc("bibtex/base/btxdoc.tex.gz"), read),
        ("btxhak", "latex", "btxhak.tex", doc("bibtex/base/btxhak.tex.gz"), read),
        ("encdoc-e", "tex", "encdoc-e.tex", doc("generic/enctex/encdoc-e.tex.gz"), read),
        ("ecstdedt", "tex", "ecstdedt.tex", doc("fonts/ec/ecstdedt.tex.gz"), read),
        ("iftex", "latex", "iftex.tex", doc("generic/iftex/iftex.tex.gz"), read),
        ("letter-example-05-en", "latex", "letter-example-05-en.tex",
         doc("latex/koma-script/examples/letter-example-05-en.tex"), read),
        ("scrjura-example-en", "latex", "scrjura-example-en.tex",
         doc("latex/koma-script/examples/scrjura-example-en.tex"), read),
    ]
    import convert_bench
    dtx = os.path.join(convert_bench.DOC_SOURCES, "scrhack.dtx")
    # The KOMA-Script sources ask for a font package that is not installed;
    # without it they are typeset with Computer Modern (as the speed benchmark does).
    wanted.append(("scrhack", "latex", "scrhack.dtx", dtx if os.path.exists(dtx) else None,
                   lambda p: re.sub(rb"^\\usepackage\{libertinus\}$", b"", read(p), flags=re.M)))
    found, missing = [], []
    for name, engine, filename, path, make in wanted:
        if path:
            found.append((name, engine, filename, make(path)))
        else:
            missing.append(name)
    return found, missing


# ---------------------------------------------------------------------------
# DVI and TFM files


def dvi_commands(data):
    """(offset, opcode, length) of every command of a well-formed DVI file,
    up to and including post_post (whose length covers the trailing 223s)."""
    def unsigned(at, k):
        return int.from_bytes(data[at:at + k], "big")

    simple = {132: 9, 137: 9, 139: 45, 248: 29}
    ranges = [(128, 131, 127), (133, 136, 132), (143, 146, 142), (148, 151, 147), (153, 156, 152),
              (157, 160, 156), (162, 165, 161), (167, 170, 166), (235, 238, 234)]
    out = []
    i = 0
    while i < len(data):
        op = data[i]
        if op in simple:
            n = simple[op]
        elif op == 247:
            n = 15 + data[i + 14]
        elif 239 <= op <= 242:
            k = op - 238
            n = 1 + k + unsigned(i + 1, k)
        elif 243 <= op <= 246:
            k = op - 242
            n = 1 + k + 14 + data[i + 1 + k + 12] + data[i + 1 + k + 13]
        elif op == 249:
            out.append((i, op, len(data) - i))
            break
        else:
            n = 1
            for lo, hi, base in ranges:
                if lo <= op <= hi:
                    n = 1 + op - base
        out.append((i, op, n))
        i += n
    return out


def dvi_font_names(data):
    names = []
    for at, op, n in dvi_commands(data):
        if 243 <= op <= 246:
            k = op - 242
            a, l = data[at + 1 + k + 12], data[at + 1 + k + 13]
            name = data[at + 1 + k + 14:at + n].decode("latin-1")
            if name not in names and a == 0:
                names.append(name[:l])
    return names


TFM_FIELDS = ("lf", "lh", "bc", "ec", "nw", "nh", "nd", "ni", "nl", "nk", "ne", "np")


def tfm_info(data):
    """The lengths, header values, coding scheme, widths (fix_words by code) and quad of a TFM file."""
    info = dict(zip(TFM_FIELDS, struct.unpack(">12H", data[:24])))
    lh, bc, ec = info["lh"], info["bc"], info["ec"]
    info["checksum"], info["design"] = struct.unpack(">Ii", data[24:32])
    n = data[32] if lh > 2 else 0
    info["scheme"] = data[33:33 + min(n, 39)].decode("latin-1")
    char_base = 24 + 4 * lh
    width_base = char_base + 4 * (ec - bc + 1)
    widths = {}
    for c in range(bc, ec + 1):
        index = data[char_base + 4 * (c - bc)]
        if index:
            widths[c] = struct.unpack(">i", data[width_base + 4 * index:width_base + 4 * index + 4])[0]
    info["widths"] = widths
    param_base = 4 * (6 + lh + (ec - bc + 1) + sum(info[f] for f in TFM_FIELDS[4:11]))
    info["quad"] = (struct.unpack(">i", data[param_base + 20:param_base + 24])[0]
                    if info["np"] >= 6 else 1 << 20)
    return info


def find_tfm(name):
    try:
        path = subprocess.run(["kpsewhich", name + ".tfm"], capture_output=True, text=True,
                              env=dict(os.environ, MKTEXTFM="0")).stdout.strip()
    except OSError:
        return None
    return path or None


class DviWriter:
    """Writes a DVI file command by command, choosing the shortest form of each."""

    def __init__(self):
        self.b = bytearray([247, 2])
        self.b += struct.pack(">III", 25400000, 473628672, 1000)
        comment = b" synthetic document"
        self.b += bytes([len(comment)]) + comment
        self.fonts = {}
        self.last_bop = -1
        self.pages = 0
        self.depth = self.max_depth = 0

    def signed(self, base, value):
        for k in (1, 2, 3, 4):
            if -(1 << (8 * k - 1)) <= value < 1 << (8 * k - 1):
                self.b.append(base + k - 1)
                self.b += value.to_bytes(k, "big", signed=True)
                return

    def bop(self, counts):
        at = len(self.b)
        self.b.append(139)
        self.b += struct.pack(">10ii", *counts, self.last_bop)
        self.last_bop = at
        self.pages += 1

    def eop(self):
        self.b.append(140)

    def push(self):
        self.b.append(141)
        self.depth += 1
        self.max_depth = max(self.max_depth, self.depth)

    def pop(self):
        self.b.append(142)
        self.depth -= 1

    def right(self, v):
        self.signed(143, v)

    def move(self, zero, base, v):
        """w0, x0, y0, z0 (zero) reuse the register; the others (base) set it."""
        if v is None:
            self.b.append(zero)
        else:
            self.signed(base, v)

    def w(self, v=None):
        self.move(147, 148, v)

    def x(self, v=None):
        self.move(152, 153, v)

    def down(self, v):
        self.signed(157, v)

    def y(self, v=None):
        self.move(161, 162, v)

    def z(self, v=None):
        self.move(166, 167, v)

    def font_def(self, num):
        name, checksum, size, design = self.fonts[num]
        self.b += bytes([243, num]) + struct.pack(">III", checksum, size, design)
        self.b += bytes([0, len(name)]) + name.encode()

    def font(self, num, name, checksum, size, design):
        if num not in self.fonts:
            self.fonts[num] = (name, checksum, size, design)
            self.font_def(num)
        self.b += bytes([171 + num]) if num < 64 else bytes([235, num])

    def set_char(self, c):
        self.b += bytes([c]) if c < 128 else bytes([128, c])

    def put_char(self, c):
        self.b.extend([133, c])

    def rule(self, height, width, move):
        self.b.append(132 if move else 137)
        self.b += struct.pack(">ii", height, width)

    def special(self, text):
        self.b += bytes([239, len(text)]) + text

    def finish(self, max_v, max_h):
        post = len(self.b)
        self.b.append(248)
        self.b += struct.pack(">iIIIIIHH", self.last_bop, 25400000, 473628672, 1000, max_v, max_h,
                              self.max_depth, self.pages)
        for num in sorted(self.fonts):
            self.font_def(num)
        self.b.append(249)
        self.b += struct.pack(">I", post) + bytes([2, 223, 223, 223, 223])
        while len(self.b) % 4:
            self.b.append(223)
        return bytes(self.b)


def synthetic_dvi(rng, fonts):
    """A DVI file of a few pages of random words in the given fonts ((name,
    tfm_info) pairs), with the spacing, moves, accents, rules and specials
    that typeset documents have, and some they rarely have."""
    w = DviWriter()
    pt = 65536
    h_max = v_max = 0
    sizes, designs = {}, {}
    for num, (name, info) in enumerate(fonts):
        designs[num] = info["design"] >> 4        # points as a fix_word to scaled points
        sizes[num] = int(designs[num] * rng.choice([1.0, 1.0, 1.2, 0.7]))
    num_pages = rng.randint(2, 4)
    for page in range(num_pages):
        counts = [rng.choice([page + 1, page + 1, -(page + 1), 1000 + page])] + [0] * 9
        if rng.random() < 0.2:
            counts[1] = rng.randint(-5, 5)
        w.bop(counts)
        v = rng.randint(30, 60) * pt
        w.down(v)
        baseline = rng.choice([12, 12, 14, 24]) * pt
        width = rng.choice([300, 345, 200]) * pt
        num = 0
        for line in range(rng.randint(6, 22)):
            w.push()
            h = 0
            if rng.random() < 0.3:
                indent = rng.randint(5, 30) * pt
                w.right(indent)
                h += indent
            while h < width:
                if rng.random() < 0.25:
                    num = rng.randrange(len(fonts))
                name, info = fonts[num]
                size = sizes[num]
                w.font(num, name, info["checksum"], size, designs[num])
                quad = info["quad"] * size >> 20
                codes = sorted(info["widths"])
                letters = [c for c in codes if 97 <= c <= 122] or codes
                for _ in range(rng.randint(1, 9)):
                    c = rng.choice(letters if rng.random() < 0.7 else codes)
                    r = rng.random()
                    if r < 0.04:     # an accent over the next letter, as plain TeX builds it
                        w.push()
                        w.down(-rng.randint(0, 3) * pt)
                        w.put_char(rng.choice(codes))
                        w.pop()
                    elif r < 0.07:   # a kern inside the word
                        w.x(rng.randint(-quad // 8, quad // 8))
                    elif r < 0.09:
                        w.special(b"color push gray 0")
                    elif r < 0.11:   # a superscript
                        w.down(-3 * pt)
                        w.set_char(c)
                        w.down(3 * pt)
                    w.set_char(c)
                    h += info["widths"][c] * size >> 20
                gap = rng.random()
                if gap < 0.5:
                    w.w(quad // 3 + rng.randint(-quad // 12, quad // 6))
                elif gap < 0.7:
                    w.w()
                elif gap < 0.8:
                    w.right(rng.randint(quad, 4 * quad))       # a wide gap, as in a table
                elif gap < 0.85:
                    w.right(-rng.randint(0, 2 * quad))         # a move back
                elif gap < 0.9:
                    w.rule(rng.randint(1, 20000), rng.randint(1, 3 * quad), rng.random() < 0.5)
                else:
                    w.x(rng.randint(0, quad))                  # a gap near the word-space threshold
                h += quad // 3
            h_max = max(h_max, h)
            w.pop()
            step = rng.random()
            if step < 0.6:
                w.y(baseline)
            elif step < 0.8:
                w.y()
            elif step < 0.9:
                w.z(baseline * rng.randint(2, 4))              # a paragraph or section gap
            elif step < 0.95:
                w.down(-baseline * rng.randint(1, 10))         # back up, as for a second column
            else:
                w.down(rng.randint(1, baseline // 4))          # a tiny step: the same line
            v += baseline
            v_max = max(v_max, v)
        w.eop()
    return w.finish(v_max, h_max)


def sweep_dvi(fonts):
    """A DVI file that moves between two glyphs by every fiftieth of a quad
    from two quads back to two quads forward, and down by every fiftieth of
    the font size from two sizes up to two sizes down, in each of the given
    fonts at two sizes: whatever the converter's thresholds for word spaces
    and line breaks, their place shows in the text."""
    w = DviWriter()
    pt = 65536
    num = 0
    for name, info in fonts:
        codes = sorted(info["widths"])
        first, second = (([c for c in codes if 97 <= c <= 122] or codes) * 2)[:2]
        for scale in (1.0, 1.44):
            design = info["design"] >> 4
            size = int(design * scale)
            quad = info["quad"] * size >> 20
            for vertical in (False, True):
                w.bop([num + 1] + [0] * 9)
                w.font(num, name, info["checksum"], size, design)
                w.down(40 * pt)
                for k in range(-100, 101):
                    w.push()
                    w.set_char(first)
                    if vertical:
                        w.down(k * size // 50)
                    else:
                        w.right(k * quad // 50)
                    w.set_char(second)
                    w.pop()
                    w.down(3 * size)
                w.eop()
            num += 1
    return w.finish(700 * 3 * pt, 20 * pt)


# ---------------------------------------------------------------------------
# Random parameter files

GLYPHS = ["a", "b", "c", "e", "f", "i", "l", "o", "s", "t", "fi", "ff", "hyphen", "quoteright",
          "endash", "acute", "dieresis", "period", "comma", "space", "A", "T"]
RESERVED = ["NEWPAGE", "NEWLINE", "WORDSPACE", "START", "END", "NONLETTER"]


def code_text(rng, c):
    form = rng.random()
    if form < 0.15:
        return '"%X' % c
    if form < 0.25:
        return "'%o" % c
    if form < 0.4 and chr(c).isascii() and chr(c).isalnum():
        return "`" + chr(c)
    return str(c)


def symbols_text(rng, pool):
    """One symbol (bare), a list of symbols, or an empty list."""
    n = rng.choice([0, 1, 1, 1, 2, 3])
    if n == 1 and rng.random() < 0.6:
        return rng.choice(pool)
    return "(" + " ".join(rng.choice(pool) for _ in range(n)) + ")"


def random_parameter_text(rng, schemes, font_names):
    """A random parameter file: output tables DEFAULT and alt, layouts for the
    given coding schemes (some in other letter case), font tables, letters
    and conversion tables DEFAULT, alt and raw."""
    pool = rng.sample(GLYPHS, rng.randint(6, len(GLYPHS)))
    pool += ["s%d" % i for i in range(rng.randint(0, 8))] + ["<two words>"]
    everything = pool + RESERVED
    parts = []

    def codes():
        n = rng.choice([1, 1, 1, 2, 3, 0, -1])
        pick = (lambda: rng.randrange(256)) if rng.random() < 0.1 else (lambda: rng.randrange(33, 127))
        if n == -1:
            return ""
        if n == 1 and rng.random() < 0.7:
            return " " + code_text(rng, pick())
        return " (" + " ".join(code_text(rng, pick()) for _ in range(n)) + ")"

    entries = ["(%s%s)" % (s, codes()) for s in everything if rng.random() < 0.85]
    parts.append("(output DEFAULT\n  " + "\n  ".join(entries) + ")")
    entries = ["(%s%s)" % (rng.choice(everything), codes()) for _ in range(rng.randint(0, 6))]
    entries.insert(rng.randint(0, len(entries)), "DEFAULT")
    parts.append("(output alt " + " ".join(entries) + ")")

    def layout_entries(low, high):
        used = rng.sample(range(low, high), rng.randint(5, min(90, high - low)))
        return ["(%s %s)" % (code_text(rng, c), symbols_text(rng, pool)) if rng.random() < 0.9
                else "(%s)" % code_text(rng, c) for c in used]

    layouts = []
    if rng.random() < 0.5:
        parts.append("(layout L0 " + " ".join(layout_entries(0, 128)) + ")")
        layouts.append("L0")
    for scheme in schemes:
        if rng.random() < 0.75:
            name = rng.choice([scheme, scheme, scheme.upper(), scheme.lower()])
            entries = layout_entries(0, 256 if rng.random() < 0.3 else 128)
            if layouts and rng.random() < 0.3:
                entries.append(rng.choice(layouts))
            parts.append("(layout <%s> %s)" % (name, " ".join(entries)))
    unused_fonts = list(font_names)    # a font has at most one font table
    for _ in range(rng.randint(0, 2)):
        names = rng.sample(unused_fonts, rng.randint(1, min(3, len(unused_fonts))))
        unused_fonts = [n for n in unused_fonts if n not in names]
        names = [n.upper() if rng.random() < 0.2 else n for n in names]
        entries = layout_entries(0, 128)
        if layouts and rng.random() < 0.5:
            entries.append(rng.choice(layouts))
        parts.append("(font (%s) %s)" % (" ".join(names), " ".join(entries)))
    letters = [s for s in pool if rng.random() < 0.6] + [s for s in ("START", "NONLETTER") if rng.random() < 0.7]
    parts.append("(letters " + " ".join(letters) + ")")

    def rules(n):
        out = []
        for _ in range(n):
            size = rng.choice([1, 1, 2, 2, 3])
            source = [rng.choice(everything if rng.random() < 0.3 else pool) for _ in range(size)]
            target = symbols_text(rng, everything if rng.random() < 0.2 else pool)
            if size == 1 and rng.random() < 0.5:
                out.append("(%s %s)" % (source[0], target))
            else:
                out.append("((%s) %s)" % (" ".join(source), target))
        return out

    parts.append("(conversion DEFAULT\n  " + "\n  ".join(rules(rng.randint(0, 30))) + ")")
    entries = rules(rng.randint(0, 8))
    entries.insert(rng.randint(0, len(entries)), "DEFAULT")
    parts.append("(conversion alt " + " ".join(entries) + ")")
    parts.append("(conversion raw)")
    return "% random parameter file\n" + "\n".join(parts) + "\n"


def compile_table(siftcomp, text, path):
    """Compiles text into path with the baseline's compiler; True when it compiled."""
    src = path[:-4] + ".par"
    with open(src, "w", encoding="latin-1") as f:
        f.write(text)
    try:
        r = subprocess.run([siftcomp, "-q", src, path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        return False
    return r.returncode == 0 and os.path.exists(path)


# ---------------------------------------------------------------------------
# The groups. Each returns (cases, notes); a case is a dict with an id, the
# arguments after argv[0], and optionally extra environment, a time limit and
# input files (path to content) that are written just before the runs.


class Context:
    def __init__(self, args, scratch, pool):
        self.args = args
        self.scratch = scratch
        self.pool = pool
        self._sample = None

    def set_sample(self, dvi):
        if dvi and self._sample is None:
            self._sample = dvi

    def sample_dvi(self):
        """sample.dvi typeset from data/sample.tex (once)."""
        if self._sample is None:
            with open(os.path.join(ROOT, "data", "sample.tex"), "rb") as f:
                self._sample = typeset(os.path.join(self.scratch, "docs", "sample"), "sample.tex", "latex", f.read())
            if not self._sample:
                sys.exit("identical: latex could not typeset data/sample.tex")
        return self._sample


def shipped_table_names():
    """Names of the output and conversion tables in data/*.par."""
    text = ""
    for path in sorted(glob.glob(os.path.join(ROOT, "data", "*.par"))):
        with open(path, encoding="latin-1") as f:
            text += f.read()
    def names(keyword):
        found = re.findall(r"^\(%s\s+(?:<([^>]*)>|([^\s()]+))" % keyword, text, re.M)
        return sorted({bracketed or bare for bracketed, bare in found} - {"DEFAULT"})

    return names("output"), names("conversion")


def document_option_sets():
    """(label, options, output operand or None) for every document."""
    outputs, conversions = shipped_table_names()
    sets = [("none", [], None), ("-q", ["-q"], None), ("-l", ["-l"], None), ("-n", ["-n"], None),
            ("-u", ["-u"], None), ("-v", ["-v"], None), ("-w0.5", ["-w", "0.5"], None),
            ("-y2", ["-y", "2"], None), ("-nul", ["-n", "-u", "-l"], None),
            ("-w0.01", ["-q", "-w", "0.01"], None), ("-w10", ["-q", "-w", "10"], None),
            ("-y0.01", ["-q", "-y", "0.01"], None), ("-y10", ["-q", "-y", "10"], None),
            ("-D", ["-D"], None), ("--debugging", ["-q", "--debugging"], None),
            ("-c-nosuch", ["-q", "-c", "nosuch"], None), ("-o-nosuch", ["-q", "-o", "nosuch"], None),
            ("long", ["--quiet", "--page-number", "--omit-unprintable", "--word-space=0.8",
                      "--vert-space=1.5", "--letters-only"], None),
            ("file", [], "out.txt"), ("file-nul", ["-n", "-u", "-l"], "out.txt"),
            ("file-v", ["-q", "-v", "-n"], "out.txt"), ("dev-full", ["-q"], "/dev/full"),
            ("no-dir", ["-q"], "nodir/out.txt")]
    for c in conversions:
        sets.append(("-c" + c, ["-q", "-c", c], None))
        sets.append(("-c%s-l" % c, ["-q", "-l", "-c", c], None))
    for o in outputs:
        sets.append(("-o" + o, ["-q", "-o", o], None))
    for c, o in zip(conversions, outputs):
        sets.append(("-c%s-o%s-n" % (c, o), ["-q", "-n", "-u", "-c", c, "-o", o], "out.txt"))
    return sets


def group_documents(ctx):
    """Group 1: real documents typeset now, each under every option set."""
    with open(os.path.join(ROOT, "data", "sample.tex"), "rb") as f:
        jobs = [("sample", "latex", "sample.tex", f.read())]
    jobs += [("e2e-" + name, engine, "doc.tex", source) for name, engine, source in e2e_documents()]
    installed, missing = installed_documents()
    jobs += [("tl-" + name, engine, filename, source) for name, engine, filename, source in installed]
    futures = [(name, ctx.pool.submit(typeset, os.path.join(ctx.scratch, "docs", name), filename, engine, source))
               for name, engine, filename, source in jobs]
    docs = [(name, f.result()) for name, f in futures]
    ctx.set_sample(dict(docs).get("sample"))
    failed = [name for name, dvi in docs if not dvi]
    docs = [(name, dvi) for name, dvi in docs if dvi]
    notes = ["%d documents typeset (%d from the end-to-end tests, %d installed by TeX Live)" %
             (len(docs), sum(n.startswith("e2e-") for n, _ in docs), sum(n.startswith("tl-") for n, _ in docs))]
    if failed:
        notes.append("could not be typeset: " + " ".join(failed))
    if missing:
        notes.append("not installed: " + " ".join(missing))
    cases = []
    sets = document_option_sets()
    for name, dvi in docs:
        for label, options, output in sets:
            args = options + [dvi] + ([output] if output else [])
            cases.append({"id": "%s %s" % (name, label), "args": args})
        cases.append({"id": "%s no-extension" % name, "args": ["-q", dvi[:-4]]})
    sample = ctx.sample_dvi()
    for label, args in [("-w0", ["-w", "0", sample]), ("-w11", ["-w", "11", sample]),
                        ("-ynan", ["-y", "nan", sample]), ("-wtext", ["-w", "1x", sample]),
                        ("-h", ["-h"]), ("-V", ["-V"]), ("no-operand", ["-q"]),
                        ("three-operands", ["-q", sample, "a.txt", "b.txt"]),
                        ("missing-dvi", ["-q", sample + ".missing"]), ("bad-option", ["-Z", sample]),
                        ("-d-missing", ["-q", "-d", "nosuch", sample]),
                        ("-d-directory", ["-q", "-d", ctx.scratch, sample])]:
        cases.append({"id": "command-line " + label, "args": args})
    return cases, notes


def group_big(ctx):
    """Group 2: the 50 MB benchmark file under 8 option sets."""
    for tool in ("latex", "dviconcat"):
        if not shutil.which(tool):
            return [], ["skipped: %s is not installed" % tool]
    import convert_bench
    out = os.path.join(HERE, "out")
    os.makedirs(out, exist_ok=True)
    big = os.path.join(out, "big.dvi")
    reused = os.path.exists(big) and os.path.getsize(big) >= 0.95 * 50e6
    big, _ = convert_bench.make_corpus(out, 50, 5)
    notes = ["%s %s (%.1f MB)" % ("reused" if reused else "built", big, os.path.getsize(big) / 1e6)]
    sets = [("-q", ["-q"], None), ("-n", ["-q", "-n"], None), ("-l", ["-q", "-l"], None),
            ("-u", ["-q", "-u"], None), ("-v", ["-q", "-v"], None), ("-nul", ["-q", "-n", "-u", "-l"], None),
            ("-chyphens-oascii", ["-q", "-c", "hyphens", "-o", "ascii", "-w", "0.5"], None),
            ("-craw-file", ["-q", "-c", "raw", "-y", "2"], "out.txt")]
    cases = [{"id": "big.dvi " + label, "args": opts + [big] + ([o] if o else []), "timeout": BIG_TIMEOUT}
             for label, opts, o in sets]
    return cases, notes


def dvi_edits(data, commands):
    """(label, bytes) copies of a DVI file with one field or command changed:
    the preamble's numbers, a font definition, the postamble, and commands
    put at the start of the first page that a typeset file never has there
    (a pop too many, deep nesting, undefined fonts, extreme moves, reserved
    opcodes)."""
    def patch(at, content):
        return data[:at] + content + data[at + len(content):]

    def insert(at, content):
        return data[:at] + content + data[at:]

    out = []
    for label, at, content in [("id-3", 1, b"\x03"), ("id-0", 1, b"\x00"), ("num-0", 2, bytes(4)),
                               ("num-negative", 2, b"\xff\xff\xff\xff"), ("num-1", 2, b"\0\0\0\x01"),
                               ("den-0", 6, bytes(4)), ("den-negative", 6, b"\x80\0\0\0"),
                               ("mag-0", 10, bytes(4)), ("comment-0", 14, b"\0"), ("comment-255", 14, b"\xff")]:
        out.append(("pre-" + label, patch(at, content)))
    bops = [at for at, op, _ in commands if op == 139]
    defs = [(at, op, n) for at, op, n in commands if 243 <= op <= 246]
    post = [at for at, op, _ in commands if op == 248]
    post_post = [at for at, op, _ in commands if op == 249]
    if bops:
        first = bops[0]
        out.append(("bop-count-negative", patch(first + 1, b"\xff\xff\xff\xf6")))
        out.append(("bop-count-max", patch(first + 1, b"\x7f\xff\xff\xff")))
        out.append(("bop-count-min", patch(first + 1, b"\x80\0\0\0")))
        out.append(("bop-pointer", patch(first + 41, b"\0\0\0\x05")))
        body = first + 45
        big = b"\x7f\xff\xff\xff"
        small = b"\x80\0\0\0"
        for label, content in [
                ("pop-too-many", b"\x8e"), ("push-100", b"\x8d" * 100 + b"\x8e" * 100),
                ("push-5000", b"\x8d" * 5000 + b"\x8e" * 5000), ("push-unclosed", b"\x8d" * 50),
                ("font-63-undefined", b"\xea"), ("fnt4-huge", b"\xee" + big), ("fnt4-negative", b"\xee" + small),
                ("char-255", b"\x80\xff"), ("set4-huge", b"\x83" + big), ("put4-negative", b"\x88" + small),
                ("rule-huge", b"\x84" + big + big), ("rule-negative", b"\x89" + small + small),
                ("right-max-twice", b"\x92" + big + b"\x92" + big),
                ("right-min-twice", b"\x92" + small + b"\x92" + small),
                ("down-max-twice", b"\xa0" + big + b"\xa0" + big), ("down-min", b"\xa0" + small),
                ("w-x-y-z-extreme", b"\x97" + big + b"\x93" + b"\x9c" + small + b"\x98" + b"\xa5" + big + b"\xa1"
                 + b"\xaa" + small + b"\xa6"),
                ("special-huge-length", b"\xf2" + big), ("special-1-short", b"\xef\x10ab"),
                ("opcode-247", b"\xf7"), ("opcode-248", b"\xf8"), ("opcode-249", b"\xf9"),
                ("opcode-250", b"\xfa"), ("opcode-255", b"\xff"), ("bop-inside-page", data[first:first + 45]),
                ("eop-early", b"\x8c"), ("nop-run", b"\x8a" * 64)]:
            out.append(("body-" + label, insert(body, content)))
    for which, (at, op, n) in (("body", defs[0]), ("post", defs[-1])) if defs else ():
        k = op - 242
        fields = at + 1 + k
        for label, offset, content in [("checksum", 0, b"\x12\x34\x56\x78"), ("checksum-0", 0, bytes(4)),
                                       ("size-0", 4, bytes(4)), ("size-negative", 4, b"\xff\xff\0\0"),
                                       ("size-huge", 4, b"\x7f\xff\xff\xff"), ("design-0", 8, bytes(4)),
                                       ("design-negative", 8, b"\x80\0\0\0"), ("name-length-0", 13, b"\0"),
                                       ("area-1", 12, b"\x01"), ("name-upper", 14, data[fields + 14:at + n].upper())]:
            out.append(("fntdef-%s-%s" % (which, label), patch(fields + offset, content)))
        out.append(("fntdef-%s-twice" % which, insert(at, data[at:at + n])))
    if post:
        out.append(("post-last-bop-0", patch(post[0] + 1, bytes(4))))
        out.append(("post-pages-0", patch(post[0] + 27, bytes(2))))
        out.append(("post-stack-0", patch(post[0] + 25, bytes(2))))
    if post_post:
        at = post_post[0]
        out.append(("postpost-pointer-0", patch(at + 1, bytes(4))))
        out.append(("postpost-pointer-past-end", patch(at + 1, b"\x7f\xff\xff\xff")))
        out.append(("postpost-id-3", patch(at + 5, b"\x03")))
        out.append(("postpost-three-223", data[:at + 9]))
        out.append(("postpost-extra-223", data + b"\xdf" * 4))
        out.append(("postpost-trailing-zero", data + b"\0"))
    return out


def group_dvi(ctx):
    """Group 3: truncated, edited and randomly changed copies of sample.dvi."""
    with open(ctx.sample_dvi(), "rb") as f:
        data = f.read()
    folder = os.path.join(ctx.scratch, "dvi")
    commands = dvi_commands(data)
    cuts = set(range(0, 20)) | set(range(len(data) - 40, len(data)))
    structural = []     # offsets of the bytes of the preamble, font definitions, page starts and postamble
    for at, op, n in commands:
        if op in (139, 247, 248, 249) or 243 <= op <= 246:
            cuts |= {at, at + 1, at + n // 2, at + n - 1}
            structural += range(at, at + n)
        if 243 <= op <= 246:
            cuts |= {at + 5, at + 13, at + 14, at + 16}
    cuts |= set(range(0, len(data), max(1, len(data) // 40)))
    cases = []
    options = [["-q"], ["-q", "-n", "-v"], ["-q", "-l", "-u"]]

    def add(label, content):
        path = os.path.join(folder, label + ".dvi")
        cases.append({"id": label, "args": options[len(cases) % len(options)] + [path], "inputs": {path: content}})

    for cut in sorted(c for c in cuts if 0 <= c < len(data)):
        add("cut-%05d" % cut, data[:cut])
    add("one-byte-00", b"\x00")
    add("one-byte-f8", b"\xf8")
    add("intact", data)
    for label, content in dvi_edits(data, commands):
        add(label, content)
    rng = random.Random(ctx.args.seed * 1000 + 3)
    special = [0, 1, 127, 128, 139, 140, 141, 142, 171, 223, 235, 243, 247, 248, 249, 255]
    for k in range(300):
        changed = bytearray(data)
        for _ in range(rng.choice([1, 1, 1, 2, 3, 6])):
            at = rng.choice(structural) if rng.random() < 0.5 else rng.randrange(len(data))
            r = rng.random()
            changed[at] = (rng.choice(special) if r < 0.3 else
                           changed[at] ^ (1 << rng.randrange(8)) if r < 0.6 else rng.randrange(256))
        add("random-%03d" % k, bytes(changed))
    return cases, ["%d bytes, %d commands; %d truncations" % (len(data), len(commands), len(cuts))]


def tfm_damages(data, rng):
    """(label, bytes) damaged copies of one TFM file."""
    info = tfm_info(data)
    lf, lh, bc, ec = info["lf"], info["lh"], info["bc"], info["ec"]

    def with_u16(field, value):
        i = TFM_FIELDS.index(field)
        return data[:2 * i] + struct.pack(">H", value & 0xFFFF) + data[2 * i + 2:]

    def with_header_length(new_lh, fix_lf):
        """The header cut to or padded to new_lh words; the length word fixed or not."""
        header = data[24:24 + 4 * lh][:4 * new_lh].ljust(4 * new_lh, b"\0")
        out = bytearray(data[:24] + header + data[24 + 4 * lh:])
        struct.pack_into(">H", out, 2, new_lh)
        if fix_lf:
            struct.pack_into(">H", out, 0, lf - lh + new_lh)
        return bytes(out)

    def at(offset, content):
        return data[:offset] + content + data[offset + len(content):]

    def resized(field, count):
        """Table field (nw ... np) given count entries, cut or padded with
        zero words, the file length word kept consistent."""
        tables = TFM_FIELDS[4:]
        start = 24 + 4 * (lh + ec - bc + 1)
        for f in tables[:tables.index(field)]:
            start += 4 * info[f]
        old = info[field]
        out = bytearray(data[:start + 4 * min(old, count)] + bytes(4 * max(0, count - old)) +
                        data[start + 4 * old:])
        struct.pack_into(">H", out, 2 * TFM_FIELDS.index(field), count)
        struct.pack_into(">H", out, 0, lf - old + count)
        return bytes(out)

    def char_range(new_bc, new_ec):
        """Character codes new_bc..new_ec, codes not in the font given zero
        words, the file length word kept consistent."""
        base = 24 + 4 * lh
        words = b"".join(data[base + 4 * (c - bc):base + 4 * (c - bc) + 4] if bc <= c <= ec else bytes(4)
                         for c in range(new_bc, new_ec + 1))
        out = bytearray(data[:base] + words + data[base + 4 * (ec - bc + 1):])
        struct.pack_into(">HHHH", out, 0, lf - (ec - bc + 1) + max(0, new_ec - new_bc + 1), lh, new_bc, new_ec)
        return bytes(out)

    out = []
    for cut in sorted({0, 1, 2, 3, 4, 23, 24, 25, 28, 31, 32, 60, len(data) // 2, len(data) - 4, len(data) - 1}):
        out.append(("cut-%d" % cut, data[:cut]))
    for value in (0, lf - 1, lf + 1, 0xFFFF):
        out.append(("lf-%d" % value, with_u16("lf", value)))
    out.append(("lh-3-scheme-39", with_header_length(3, True)[:32] + b"\x27" + with_header_length(3, True)[33:]))
    for new_lh in (0, 1, 2, 3, 18, 200):
        out.append(("lh-%d" % new_lh, with_header_length(new_lh, True)))
    for new_lh in (0, 1, 2, lh + 1):
        out.append(("lh-%d-lf-kept" % new_lh, with_u16("lh", new_lh)))
    for field, count in (("nw", 256), ("nw", 257), ("nh", 16), ("nh", 17), ("nd", 16), ("nd", 17), ("ni", 0),
                         ("nl", 0), ("nk", 0), ("ne", 0), ("np", 0), ("np", 2), ("np", 6), ("np", 7), ("np", 8),
                         ("np", 30)):
        out.append(("%s-%d-consistent" % (field, count), resized(field, count)))
    for new_bc, new_ec in ((0, 255), (bc, 256), (bc + 1, ec), (ec, ec), (ec + 1, ec), (256, 255), (257, 256)):
        out.append(("chars-%d-%d-consistent" % (new_bc, new_ec), char_range(new_bc, new_ec)))
    # ec - bc + 1 = -1 counted in the length word as the reader counts it.
    out.append(("bc-above-ec-consistent", struct.pack(">HHHH", lf - (ec - bc + 1) - 1, lh, ec + 2, ec) + data[8:]))
    out.append(("bc-above-ec", with_u16("bc", ec + 2)))
    out.append(("bc-ec-empty", with_u16("bc", ec + 1)))
    out.append(("ec-256", with_u16("ec", 256)))
    out.append(("ec-below", with_u16("ec", max(bc, ec - 10))))
    for field, value in (("nw", 0), ("nw", 1), ("nh", 0), ("np", 0), ("ne", 255), ("nl", 0x7FFF)):
        out.append(("%s-%d" % (field, value), with_u16(field, value)))
    out.append(("checksum", at(24, b"\x12\x34\x56\x78")))
    out.append(("design-0", at(28, b"\0\0\0\0")))
    out.append(("design-negative", at(28, b"\x80\0\0\0")))
    if lh > 2:
        for n in (0, 39, 40, 255):
            out.append(("scheme-length-%d" % n, at(32, bytes([n]))))
        out.append(("scheme-upper", at(33, info["scheme"].upper().encode("latin-1"))))
        out.append(("scheme-garbage", at(33, bytes(rng.randrange(256) for _ in range(10)))))
    width_base = 24 + 4 * (lh + ec - bc + 1)
    out.append(("width0-nonzero", at(width_base, b"\0\x10\0\0")))
    char_base = 24 + 4 * lh
    if info["widths"]:
        c = rng.choice(sorted(info["widths"]))
        out.append(("width-index-out", at(char_base + 4 * (c - bc), b"\xff")))
    for k in range(12):
        changed = bytearray(data)
        for _ in range(rng.choice([1, 1, 2, 4])):
            i = rng.randrange(24 + 4 * lh) if rng.random() < 0.4 else rng.randrange(len(data))
            changed[i] = rng.randrange(256)
        out.append(("random-%02d" % k, bytes(changed)))
    return list(dict(out).items())   # a change that repeats another (same label) once


def group_tfm(ctx):
    """Group 4: sample.dvi with one of its TFM files damaged."""
    sample = ctx.sample_dvi()
    with open(sample, "rb") as f:
        names = dvi_font_names(f.read())
    fonts = {}
    for name in names:
        path = find_tfm(name)
        if not path:
            return [], ["skipped: kpsewhich does not find %s.tfm" % name]
        with open(path, "rb") as f:
            fonts[name] = f.read()
    folder = os.path.join(ctx.scratch, "tfm")
    rng = random.Random(ctx.args.seed * 1000 + 4)
    cases = []
    options = [["-q"], ["-q", "-c", "raw", "-n"]]

    def add(label, damaged_font, content):
        case_dir = os.path.join(folder, label)
        inputs = {os.path.join(case_dir, name + ".tfm"): content if name == damaged_font else data
                  for name, data in fonts.items() if name != damaged_font or content is not None}
        inputs[os.path.join(case_dir, ".folder")] = b""    # the folder exists when the damaged font is left out
        cases.append({"id": label, "args": options[len(cases) % len(options)] + [sample],
                      "env": {"TFMFONTS": case_dir, "MKTEXTFM": "0"}, "inputs": inputs})

    add("intact", None, None)
    for name, data in fonts.items():
        add("%s-missing" % name, name, None)
        for label, content in tfm_damages(data, rng):
            add("%s-%s" % (name, label), name, content)
    return cases, ["fonts of sample.dvi: " + " ".join(names)]


def group_tables(ctx):
    """Group 5: truncated and randomly changed copies of the baseline's plain.wst."""
    with open(os.path.join(os.path.dirname(ctx.args.baseline), "data", "plain.wst"), "rb") as f:
        data = f.read()
    sample = ctx.sample_dvi()
    folder = os.path.join(ctx.scratch, "wst")
    # The header holds the positions of the sections; damage near them matters most.
    positions = [struct.unpack(">I", data[4 + 4 * i:8 + 4 * i])[0] for i in range(6)] if len(data) >= 28 else []
    positions = [p for p in positions if p < len(data)]
    hot = list(range(min(28, len(data))))
    for p in positions:
        hot += range(p, min(p + 16, len(data)))
    cuts = set(range(0, 30)) | {len(data) - 1, len(data) - 2, len(data) - 4}
    for p in positions:
        cuts |= {p - 1, p, p + 1, p + 2, p + 4}
    cuts |= set(range(0, len(data), max(1, len(data) // 40)))
    options = [["-q"], ["-q", "-l", "-n"], ["-q", "-c", "hyphens", "-o", "latin1"], ["-q", "-c", "raw", "-u"]]
    cases = []

    def add(label, content):
        path = os.path.join(folder, label + ".wst")
        cases.append({"id": label, "args": options[len(cases) % len(options)] + ["-d", path, sample],
                      "inputs": {path: content}})

    for cut in sorted(c for c in cuts if 0 <= c < len(data)):
        add("cut-%06d" % cut, data[:cut])
    add("intact", data)
    add("magic", b"wsT" + data[3:])
    add("version-2", data[:3] + b"\x02" + data[4:])
    for i, p in enumerate(positions):
        for label, value in (("0", 0), ("end", len(data)), ("last", len(data) - 1), ("odd", p + 1),
                             ("max", 0xFFFFFFFF)):
            add("section%d-at-%s" % (i, label), data[:4 + 4 * i] + struct.pack(">I", value) + data[8 + 4 * i:])
        count = struct.unpack(">H", data[p:p + 2])[0] if p + 2 <= len(data) else 0
        for label, value in (("0", 0), ("plus1", count + 1), ("minus1", count - 1), ("max", 0xFFFF)):
            add("section%d-count-%s" % (i, label), data[:p] + struct.pack(">H", value & 0xFFFF) + data[p + 2:])
    rng = random.Random(ctx.args.seed * 1000 + 5)
    for k in range(300):
        changed = bytearray(data)
        for _ in range(rng.choice([1, 1, 2, 3, 8])):
            at = rng.choice(hot) if rng.random() < 0.5 else rng.randrange(len(data))
            r = rng.random()
            changed[at] = (rng.choice([0, 1, 0x7F, 0x80, 0xFF]) if r < 0.3 else
                           changed[at] ^ (1 << rng.randrange(8)) if r < 0.6 else rng.randrange(256))
        add("random-%03d" % k, bytes(changed))
    return cases, ["%d bytes; %d truncations" % (len(data), len(cuts))]


SYNTHETIC_FONTS = ["cmr10", "cmti10", "cmbx10", "cmtt10", "cmmi10", "cmsy10", "ecrm1000", "ecti1000", "cmcsc10"]


def group_random_tables(ctx):
    """Group 6: random parameter files on sample.dvi and on synthetic DVI files."""
    siftcomp = ctx.args.siftcomp
    if not os.access(siftcomp, os.X_OK):
        return [], ["skipped: no compiler at %s" % siftcomp]
    folder = os.path.join(ctx.scratch, "tables")
    os.makedirs(folder)
    rng = random.Random(ctx.args.seed * 1000 + 6)
    fonts = []
    for name in SYNTHETIC_FONTS:
        path = find_tfm(name)
        if path:
            with open(path, "rb") as f:
                fonts.append((name, tfm_info(f.read())))
    synthetic = []
    for k in range(3):
        path = os.path.join(folder, "synthetic-%d.dvi" % k)
        with open(path, "wb") as f:
            f.write(synthetic_dvi(rng, rng.sample(fonts, rng.randint(2, len(fonts)))))
        synthetic.append(path)
    path = os.path.join(folder, "sweep.dvi")
    with open(path, "wb") as f:
        f.write(sweep_dvi(fonts))
    synthetic.append(path)
    sample = ctx.sample_dvi()
    with open(sample, "rb") as f:
        sample_fonts = dvi_font_names(f.read())
    schemes, font_names = [], [name for name, _ in fonts] + sample_fonts
    for name in font_names:
        path = find_tfm(name)
        if path:
            with open(path, "rb") as f:
                scheme = tfm_info(f.read())["scheme"]
            if scheme and scheme not in schemes:
                schemes.append(scheme)
    cases = []
    # The shipped tables on the synthetic files, under the spacing factors too.
    for path in synthetic:
        for opts in (["-q"], ["-q", "-l", "-n"], ["-q", "-c", "raw"], ["-q", "-w", "0.5"], ["-q", "-y", "2"],
                     ["-q", "-w", "1.37", "-y", "0.31"], ["-q", "-w", "10", "-y", "10"],
                     ["-q", "-w", "0.01", "-y", "0.01"]):
            cases.append({"id": "shipped %s %s" % (os.path.basename(path), " ".join(opts)), "args": opts + [path]})
    texts = [random_parameter_text(rng, schemes, font_names) for _ in range(120)]
    paths = [os.path.join(folder, "table-%03d.wst" % k) for k in range(len(texts))]
    compiled = list(ctx.pool.map(compile_table, [siftcomp] * len(texts), texts, paths))
    extra = [["-q", "-l", "-n"], ["-q", "-c", "alt", "-o", "alt"], ["-q", "-u", "-v"], ["-q", "-c", "raw"]]
    for k, (path, ok) in enumerate(zip(paths, compiled)):
        if not ok:
            continue
        doc = synthetic[k % len(synthetic)]
        for opts, dvi in ((["-q"], sample), (["-q"], doc), (extra[k % len(extra)], sample),
                          (extra[(k + 1) % len(extra)], doc)):
            cases.append({"id": "table-%03d %s %s" % (k, os.path.basename(dvi), " ".join(opts)),
                          "args": opts + ["-d", path, dvi]})
    return cases, ["%d of %d random tables compiled; %d synthetic DVI files (%s)" %
                   (sum(compiled), len(texts), len(synthetic), ", ".join(
                       "%d bytes" % os.path.getsize(p) for p in synthetic))]


GROUPS = [
    (1, "real documents", group_documents),
    (2, "big.dvi", group_big),
    (3, "damaged DVI", group_dvi),
    (4, "damaged TFM", group_tfm),
    (5, "damaged tables", group_tables),
    (6, "random tables", group_random_tables),
]


def run_group(ctx, sides, number, title, build):
    """Builds and runs one group's cases and prints its line, its notes and
    its first differences; returns (cases run, cases that differ)."""
    start = time.perf_counter()
    cases, notes = build(ctx)
    prepared = time.perf_counter() - start
    runs_dir = os.path.join(ctx.scratch, "runs")
    futures = [ctx.pool.submit(compare_case, sides, case, os.path.join(runs_dir, "%d-%d" % (number, i)))
               for i, case in enumerate(cases)]
    results = [f.result() for f in futures]
    different = [(case, r[2]) for case, r in zip(cases, results) if not r[0]]
    timeouts = sum(1 for r in results if r[1])
    codes = {}
    for r in results:
        codes[str(r[4])] = codes.get(str(r[4]), 0) + 1
    if codes:
        notes.append("exit codes of the baseline: " + "  ".join("%s: %d" % kv for kv in sorted(codes.items())))
    if cases:
        slow_case, slow = max(zip(cases, results), key=lambda cr: max(cr[1][3]))
        if max(slow[3]) >= 1:
            notes.append("slowest case: %s (%.2f s baseline, %.2f s candidate)" %
                         (slow_case["id"], slow[3][0], slow[3][1]))
    print("%d %-15s cases %4d  identical %4d  different %4d%s  (%.1f s, of which %.1f s preparing)" %
          (number, title, len(cases), len(cases) - len(different), len(different),
           "  both timed out %d" % timeouts if timeouts else "", time.perf_counter() - start, prepared))
    for note in notes:
        print("    " + note)
    for case, report in different[:ctx.args.show]:
        print("  [%s] wordsift %s" % (case["id"], " ".join(case["args"])))
        for name, value in case.get("env", {}).items():
            print("    with %s=%s" % (name, value))
        for line in report:
            print("    " + line)
    sys.stdout.flush()
    return len(cases), len(different)


def main():
    ap = argparse.ArgumentParser(description="Byte-identity of two wordsift binaries.")
    ap.add_argument("--baseline", required=True, help="the reference wordsift (its tables in data/ beside it)")
    ap.add_argument("--candidate", required=True, help="the wordsift to check")
    ap.add_argument("--build", help="the candidate's build tree, whose data/plain.wst it uses "
                                    "(default: the candidate's folder, else the baseline's tables)")
    ap.add_argument("--siftcomp", help="compiler for the random tables (default: beside --baseline)")
    ap.add_argument("--quick", action="store_true", help="leave out big.dvi")
    ap.add_argument("--groups", default="1,2,3,4,5,6", help="comma-separated group numbers")
    ap.add_argument("--seed", type=int, default=1, help="seed of the random damages and tables")
    ap.add_argument("--jobs", type=int, default=2, help="cases run at the same time")
    ap.add_argument("--show", type=int, default=3, help="differences shown per group")
    ap.add_argument("--keep", action="store_true", help="keep the scratch folder")
    args = ap.parse_args()

    args.baseline = os.path.abspath(args.baseline)
    args.candidate = os.path.abspath(args.candidate)
    for binary in (args.baseline, args.candidate):
        if not os.access(binary, os.X_OK):
            sys.exit("identical: %s is not an executable" % binary)
    base_dir = os.path.dirname(args.baseline)
    if not os.path.exists(os.path.join(base_dir, "data", "plain.wst")):
        sys.exit("identical: no data/plain.wst beside %s" % args.baseline)
    cand_dir = os.path.abspath(args.build) if args.build else os.path.dirname(args.candidate)
    if not os.path.exists(os.path.join(cand_dir, "data", "plain.wst")):
        if args.build:
            sys.exit("identical: no data/plain.wst in %s" % cand_dir)
        cand_dir = base_dir
    args.siftcomp = os.path.abspath(args.siftcomp or os.path.join(base_dir, "siftcomp"))
    wanted = {int(g) for g in args.groups.split(",") if g.strip()}
    if args.quick:
        wanted.discard(2)
    for tool in ("tex", "latex", "kpsewhich"):
        if not shutil.which(tool):
            sys.exit("identical: %s is not installed" % tool)

    env = dict(os.environ, LC_ALL="C", MKTEXTFM="0")
    for name in ("TFMFONTS", "TEXFONTS", "ZELMARDIR"):
        env.pop(name, None)
    sides = [(args.baseline, base_dir, env), (args.candidate, cand_dir, env)]
    print("baseline  %s (tables %s/data)" % (args.baseline, base_dir))
    print("candidate %s (tables %s/data)" % (args.candidate, cand_dir))
    with open(os.path.join(base_dir, "data", "plain.wst"), "rb") as f1, \
            open(os.path.join(cand_dir, "data", "plain.wst"), "rb") as f2:
        if f1.read() != f2.read():
            print("note: the two plain.wst files differ; groups 1 to 4 compare the tables too")

    scratch = tempfile.mkdtemp(prefix="identical-", dir="/tmp")
    keep = args.keep
    try:
        all_same = True
        skipped = []
        start_all = time.perf_counter()
        with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
            ctx = Context(args, scratch, pool)
            for number, title, build in GROUPS:
                if number in wanted:
                    ran, different = run_group(ctx, sides, number, title, build)
                    all_same = all_same and not different
                    keep = keep or bool(different)    # the inputs of a difference stay
                    if not ran:
                        skipped.append(str(number))
        verdict = "identical" if all_same else "DIFFERENCES FOUND"
        if skipped:
            verdict += "; nothing compared in group %s" % ", ".join(skipped)
        print("all groups: %.1f s; %s" % (time.perf_counter() - start_all, verdict))
        if keep:
            print("scratch folder kept: %s" % scratch)
    finally:
        if not keep:
            shutil.rmtree(scratch, ignore_errors=True)
    return 1 if not all_same else 2 if skipped else 0


if __name__ == "__main__":
    sys.exit(main())
