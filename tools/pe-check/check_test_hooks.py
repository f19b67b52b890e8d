#!/usr/bin/env python3
"""Fails when a shipped program or library carries a seam that only tests
may use: a function that puts a stand-in where the system's answer belongs
(an owner lookup, an observer of folder creations, a page opener). In a
program that runs elevated such a seam is one more way to steer it, and
none of them has a use outside the tests, which reach the system through
their own import table instead (testing/import_patch.h).

  check_test_hooks.py NM PATH...

NM is the toolchain's nm. Each PATH is a program, a library or a folder
whose *.exe and *.dll files (at any depth) are checked by their symbol
tables; a file without one cannot be checked and fails.
"""
import os
import re
import subprocess
import sys

# Demangled names, matched anywhere in a symbol: any "...ForTests" seam, and
# those named for what they replace.
REFUSED = [r"ForTests\b", r"\bwin32::ObserveFolderCreation\b", r"\bwin32::SetPageOpener\b"]


def files_under(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, _, names in sorted(os.walk(path)):
                for name in sorted(names):
                    if name.lower().endswith((".exe", ".dll")):
                        yield os.path.join(folder, name)
        else:
            yield path


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    nm, paths = sys.argv[1], sys.argv[2:]
    refused = re.compile("|".join(REFUSED))
    checked = 0
    faults = []
    for path in files_under(paths):
        listing = subprocess.run([nm, "-C", path], capture_output=True, text=True)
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
