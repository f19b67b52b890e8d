#!/usr/bin/env python3
"""Fails when a shipped program or library carries a seam that only tests
may use: a function that puts a stand-in where the system's answer belongs
(an owner lookup, an observer of folder creations, a page opener). In a
program that runs elevated such a seam is one more way to steer it, and
none of them has a use outside the tests, which reach the system through
their own import table instead (testing/import_patch.h).

  check_test_hooks.py NM [--debug-dir DIR] PATH...

NM is the toolchain's nm. Each PATH is a program, a library or a folder
whose *.exe and *.dll files (at any depth) are checked by their symbol
tables. A shipped file is stripped (cmake/split_debug.cmake): its
.gnu_debuglink names the file that kept its symbols, looked for under DIR
at the file's place relative to PATH (build/dist/Cadrelle/Cadrelle.exe,
PATH build/dist: DIR/Cadrelle/Cadrelle.exe.debug), and read there only when
its CRC-32 is the one the link holds, so that a debug file left from an
older build vouches for nothing. A file with neither a symbol table nor its
debug file cannot be checked and fails.
"""
import os
import re
import struct
import subprocess
import sys
import zlib

import pe_image

# Demangled names, matched anywhere in a symbol: any "...ForTests" seam, and
# those named for what they replace.
REFUSED = [r"ForTests\b", r"\bwin32::ObserveFolderCreation\b", r"\bwin32::SetPageOpener\b"]


def files_under(paths):
    """(file, its folder relative to the PATH it was found under)."""
    for path in paths:
        if os.path.isdir(path):
            for folder, _, names in sorted(os.walk(path)):
                for name in sorted(names):
                    if name.lower().endswith((".exe", ".dll")):
                        yield os.path.join(folder, name), os.path.relpath(folder, path)
        else:
            yield path, "."


def debug_link(path):
    """(debug file name, CRC-32) from the file's .gnu_debuglink, or None."""
    try:
        link = pe_image.PeImage(path).section(".gnu_debuglink")
    except (OSError, pe_image.PeError):
        return None
    if not link or b"\0" not in link:
        return None
    end = link.index(b"\0")
    crc_at = (end + 4) & ~3
    if len(link) < crc_at + 4:
        return None
    return link[:end].decode("latin-1"), struct.unpack_from("<I", link, crc_at)[0]


def symbol_source(path, relative_folder, debug_dir):
    """(file whose symbol table stands for PATH's, None) or (None, fault)."""
    link = debug_link(path)
    if link is None:
        return path, None
    if debug_dir is None:
        return None, "stripped, and no --debug-dir to find %s in" % link[0]
    debug_file = os.path.normpath(os.path.join(debug_dir, relative_folder, link[0]))
    try:
        with open(debug_file, "rb") as f:
            crc = zlib.crc32(f.read())
    except OSError:
        return None, "stripped, and its debug file %s is missing" % debug_file
    if crc != link[1]:
        return None, "stripped, and %s is not its debug file (CRC-32 %08x, linked %08x)" % (
            debug_file, crc, link[1])
    return debug_file, None


def main():
    args = sys.argv[1:]
    debug_dir = None
    if args[1:2] == ["--debug-dir"]:
        debug_dir = args[2:3] and args[2]
        del args[1:3]
    if len(args) < 2 or debug_dir == []:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    nm, paths = args[0], args[1:]
    refused = re.compile("|".join(REFUSED))
    checked = 0
    faults = []
    for path, relative_folder in files_under(paths):
        source, fault = symbol_source(path, relative_folder, debug_dir)
        if fault:
            faults.append("%s: %s" % (path, fault))
            continue
        listing = subprocess.run([nm, "-C", source], capture_output=True, text=True)
        symbols = [line.split(" ", 2)[-1] for line in listing.stdout.splitlines()]
        if listing.returncode != 0 or not symbols:
            faults.append("%s: no symbol table to check" % path)
            continue
        checked += 1
        for symbol in symbols:
            if refused.search(symbol):
                faults.append("%s: test-only seam %s" % (path, symbol))
    if not checked and not faults:
        faults.append("no program or library found in %s" % " ".join(paths))
    for fault in faults:
        print(fault)
    with_seams = {fault.split(": test-only seam")[0] for fault in faults if ": test-only seam" in fault}
    print("%d of %d programs without test-only seams" % (checked - len(with_seams), checked))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
