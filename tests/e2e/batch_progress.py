#!/usr/bin/env python3
"""With standard error on a terminal, --batch keeps a progress line there
(documents done of all, rate, failures, time left), rewritten in place and
cleared before the summary; on a pipe there is none.

Usage: batch_progress.py WORDSIFT BUILD_DIR
"""
import os
import pty
import shutil
import subprocess
import sys
import tempfile

from pty_output import read_rest

wordsift, build_dir = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp()
with open(os.path.join(work, "doc.tex"), "w") as f:
    f.write("Alpha\\bye\n")
subprocess.run(["tex", "-interaction=batchmode", "doc.tex"], cwd=work, stdout=subprocess.DEVNULL, check=True)
shutil.copy(os.path.join(work, "doc.dvi"), os.path.join(work, "two.dvi"))
with open(os.path.join(work, "bad.dvi"), "wb") as f:
    f.write(b"no")
env = dict(os.environ, ZELMARDIR=build_dir)
args = [wordsift, "-q", "--batch", "--output-dir", "texts", "-j", "1", "doc", "bad", "two"]

master, slave = pty.openpty()
proc = subprocess.Popen(args, cwd=work, stdout=subprocess.DEVNULL, stderr=slave, env=env)
os.close(slave)
seen = read_rest(master)
rc = proc.wait(timeout=30)
piped = subprocess.run(args, cwd=work, capture_output=True, env=env)
shutil.rmtree(work, ignore_errors=True)

failures = []
if rc != 8:
    failures.append("exit code %d on a terminal" % rc)
for wanted in (b"\r1 of 3 documents", b"\r3 of 3 documents", b"1 failed", b"\r\x1b[K",
               b"wordsift: 2 converted, 1 failed (exit code 5: 1)"):
    if wanted not in seen:
        failures.append("%r not on the terminal: %r" % (wanted, seen))
if b"documents," in piped.stderr:
    failures.append("a progress line on a pipe: %r" % piped.stderr)
for f in failures:
    print(f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
