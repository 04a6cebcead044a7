#!/usr/bin/env python3
"""When its output is a terminal, wordsift shows each line as soon as the
line is finished, while the DVI file is still being read.

The DVI file comes through a FIFO: the first two pages are written, then the
test waits for the first page's text on the terminal before it writes the
rest. A converter that held its text back until the end would never show it.
Usage: terminal_flush.py WORDSIFT BUILD_DIR
"""
import os
import pty
import select
import struct
import subprocess
import sys
import tempfile
import time

from pty_output import read_rest

wordsift, build_dir = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp()
with open(os.path.join(work, "doc.tex"), "w") as f:
    f.write("Alpha\\vfil\\eject Beta\\vfil\\eject Gamma\\bye\n")
subprocess.run(["tex", "-interaction=batchmode", "doc.tex"], cwd=work,
               stdout=subprocess.DEVNULL, check=True)
dvi = open(os.path.join(work, "doc.dvi"), "rb").read()

# The postamble points to the last bop, each bop to the one before it.
end = len(dvi) - 1
while dvi[end] == 223:
    end -= 1
post = struct.unpack(">I", dvi[end - 4:end])[0]
bops = [struct.unpack(">I", dvi[post + 1:post + 5])[0]]
while True:
    prev = struct.unpack(">i", dvi[bops[-1] + 41:bops[-1] + 45])[0]
    if prev < 0:
        break
    bops.append(prev)
bops.reverse()
assert len(bops) == 3, bops
split = bops[2]  # pages 1 and 2 complete

fifo = os.path.join(work, "doc.dvi.fifo")
os.mkfifo(fifo)
# The FIFO needs the .dvi extension the converter expects.
dvi_path = os.path.join(work, "stream.dvi")
os.symlink(fifo, dvi_path)

master, slave = pty.openpty()
env = dict(os.environ, ZELMARDIR=build_dir)
proc = subprocess.Popen([wordsift, "-q", dvi_path], stdout=slave,
                        stderr=subprocess.PIPE, env=env)
os.close(slave)
writer = open(fifo, "wb")
writer.write(dvi[:split])
writer.flush()

seen = b""
deadline = time.time() + 20
while b"Alpha" not in seen and time.time() < deadline:
    ready, _, _ = select.select([master], [], [], 0.5)
    if ready:
        try:
            seen += os.read(master, 4096)
        except OSError:
            break
ok = b"Alpha" in seen and b"Gamma" not in seen

writer.write(dvi[split:])
writer.close()
rest = read_rest(master)
rc = proc.wait(timeout=30)
if not ok:
    print("first page's text did not reach the terminal before the end of the DVI file; saw %r" % seen)
    sys.exit(1)
if rc != 0 or b"Gamma" not in seen + rest:
    print("conversion failed: rc=%d, output %r, stderr %r" % (rc, seen + rest, proc.stderr.read()))
    sys.exit(1)
print("1 passed, 0 failed")
