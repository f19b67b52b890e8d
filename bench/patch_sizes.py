#!/usr/bin/env python3
"""Patch sizes and times over pairs of files: ours against Debian's tools.

Usage: bench/patch_sizes.py NATIVE-BUILD OLD-FOLDER NEW-FOLDER
Every file below NEW-FOLDER that differs from the file of the same path
below OLD-FOLDER is one pair. For each: the file as served whole (our SZDD),
our patch (qvdelta: bsdiff's difference in LZMA2 streams), bsdiff's own
(bzip2), xdelta3 -9 and zstd -19 --patch-from; every patch of ours applied
and compared. Prints a line per pair, the totals, and the times to make
and apply ours. The last line is the headline: ours against bsdiff's.
"""
import os
import subprocess
import sys
import tempfile
import time

native, old_top, new_top = sys.argv[1:4]
qvdelta = os.path.join(native, "delta", "qvdelta")
szdd = os.path.join(native, "szdd")


def files(top):
    return {os.path.relpath(os.path.join(d, f), top): os.path.join(d, f)
            for d, _, names in os.walk(top) for f in names}


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def same(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        return x.read() == y.read()


old, new = files(old_top), files(new_top)
pairs = sorted(n for n in new if n in old and not same(old[n], new[n]))
columns = ["full", "ours", "bsdiff", "xdelta3", "zstd"]
totals = dict.fromkeys(columns, 0)
make_time = apply_time = 0.0
with tempfile.TemporaryDirectory() as scratch:
    out = lambda name: os.path.join(scratch, name)
    print("%-34s %10s %10s %10s %10s %10s" % ("file (old -> new)", *columns))
    for name in pairs:
        a, b = old[name], new[name]
        run(szdd, "compress", b, out("full"))
        t = time.perf_counter()
        run(qvdelta, "make", a, b, out("ours"))
        make_time += time.perf_counter() - t
        t = time.perf_counter()
        run(qvdelta, "apply", a, out("ours"), out("applied"))
        apply_time += time.perf_counter() - t
        if not same(out("applied"), b):
            sys.exit("patch_sizes: our patch of %s does not give the new file" % name)
        run("bsdiff", a, b, out("bsdiff"))
        run("xdelta3", "-9", "-f", "-e", "-s", a, b, out("xdelta3"))
        window = max(10, (os.path.getsize(a) + os.path.getsize(b)).bit_length())
        run("zstd", "-q", "-f", "-19", "--long=%d" % window, "--patch-from=" + a, b, "-o", out("zstd"))
        sizes = {c: os.path.getsize(out(c)) for c in columns}
        for c in columns:
            totals[c] += sizes[c]
        shown = name if len(name) <= 34 else "..." + name[-31:]
        print("%-34s %10d %10d %10d %10d %10d" % (shown, *(sizes[c] for c in columns)))
print("%-34s %10d %10d %10d %10d %10d" % ("total (%d files)" % len(pairs), *(totals[c] for c in columns)))
print("ours: made in %.2f s, applied in %.2f s in all" % (make_time, apply_time))
if totals["bsdiff"]:
    print("patch sizes: ours %d bytes, %.2f of bsdiff's, %.2f of xdelta3's, %.2f of zstd's, %.3f of the full files"
          % (totals["ours"], totals["ours"] / totals["bsdiff"], totals["ours"] / totals["xdelta3"],
             totals["ours"] / totals["zstd"], totals["ours"] / totals["full"]))
