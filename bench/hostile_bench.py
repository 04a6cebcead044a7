#!/usr/bin/env python3
"""What hostile input costs the converter: time and peak memory.

Generates, at two sizes each, the inputs whose cost once grew faster than
their size, runs build/wordsift on them and prints the wall-clock time and
peak memory, so that the growth can be read off:

- a parameter file whose K font entries all point to one encoding record of
  K symbols (loaded once, not once per entry);
- a DVI file with F font definitions followed by S selections of the oldest
  font (found through an index, not by walking the definitions).

    bench/hostile_bench.py [--wordsift build/wordsift]
"""

import argparse
import os
import struct
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "fuzz", "fixtures")
RESERVED = ["include", "output", "layout", "font", "letters", "conversion",
            "NEWPAGE", "NEWLINE", "WORDSPACE", "START", "END", "NONLETTER"]


def u16(v):
    return struct.pack(">H", v)


def u32(v):
    return struct.pack(">I", v)


def pad(b):
    while len(b) % 4:
        b += b"\0"
    return b


def shared_record_wst(k, symbols):
    """K font entries named f, all pointing to one record of symbols on 255."""
    strings = RESERVED + ["DEFAULT", "f"]
    text = b"".join(s.encode() for s in strings)
    offs = [0]
    for s in strings:
        offs.append(offs[-1] + len(s))
    f = bytearray(28)
    pos_str = len(f)
    f += u16(len(strings)) + u16(len(text)) + b"".join(u16(x) for x in offs) + text
    f = pad(f)
    pos_output = len(f)
    f += u16(1) + u16(12) + u32(len(f) + 8)
    f = pad(f)
    f += u16(0) + b"\0" * 516                       # an empty output table
    f = pad(f)
    pos_conv = len(f)
    f += u16(1) + u16(12) + u32(len(f) + 8)
    f = pad(f)
    f += u16(1) + u16(0) * 6 + u16(0xFFFF) + b"\0" * 516   # an automaton of one state
    pos_letter = len(f)
    f += u16(0)
    f = pad(f)
    pos_layout = len(f)
    f += u16(0)
    f = pad(f)
    pos_font = len(f)
    record = pos_font + 2 + 6 * k
    record += (4 - record % 4) % 4
    f += u16(k) + u16(13) * k + u32(record) * k
    f = pad(f)
    f += u16(256) + u16(symbols) + u16(0) * 256 + u16(symbols) + u16(12) * symbols
    f[0:4] = b"wst\x01"
    struct.pack_into(">IIIIII", f, 4, pos_str, pos_conv, pos_font, pos_layout, pos_output, pos_letter)
    return bytes(f)


def many_fonts_dvi(defs, selections):
    d = bytearray([247, 2]) + struct.pack(">III", 25400000, 473628672, 1000) + bytes([0])
    d += bytes([139]) + b"\0" * 44

    def fnt_def(k):
        return bytes([246]) + struct.pack(">iIII", k, 0, 655360, 655360) + bytes([0, 5]) + b"cmr10"
    for k in range(defs):
        d += fnt_def(k + 1000)
    d += (bytes([238]) + struct.pack(">i", 1000)) * selections   # fnt4 of the oldest
    d += bytes([140])
    post = len(d)
    d += bytes([248]) + struct.pack(">iIIIiiHH", -1, 25400000, 473628672, 1000, 0, 0, 0, 1)
    d += bytes([249]) + u32(post) + bytes([2, 223, 223, 223, 223])
    return bytes(d)


def run(wordsift, args):
    env = dict(os.environ, TFMFONTS=os.path.join(FIXTURES, "fonts"), MKTEXTFM="0",
               ZELMARDIR=os.path.join(ROOT, "build"))
    start = time.perf_counter()
    p = subprocess.Popen([wordsift, "-q"] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    seconds = time.perf_counter() - start
    return os.waitstatus_to_exitcode(status), seconds, usage.ru_maxrss


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--wordsift", default=os.path.join(ROOT, "build", "wordsift"))
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        table = os.path.join(tmp, "table.wst")
        small = os.path.join(FIXTURES, "small.dvi")
        print("%-44s %9s %4s %8s %10s" % ("input", "bytes", "rc", "seconds", "peak KB"))
        for k in (10000, 20000):
            data = shared_record_wst(k, k)
            with open(table, "wb") as f:
                f.write(data)
            rc, s, kb = run(a.wordsift, ["-d", table, small, os.devnull])
            print("%-44s %9d %4d %8.3f %10d" % ("%d entries sharing a record of %d symbols" % (k, k), len(data), rc, s, kb))
        dvi = os.path.join(tmp, "fonts.dvi")
        for defs, sel in ((5000, 30000), (10000, 60000)):
            data = many_fonts_dvi(defs, sel)
            with open(dvi, "wb") as f:
                f.write(data)
            rc, s, kb = run(a.wordsift, [dvi, os.devnull])
            print("%-44s %9d %4d %8.3f %10d" % ("%d font definitions, %d selections" % (defs, sel), len(data), rc, s, kb))


if __name__ == "__main__":
    main()
