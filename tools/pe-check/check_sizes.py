#!/usr/bin/env python3
"""Fails when a shipped program or library is larger than its ceiling.
Every installation downloads what build/dist holds (the client updates
itself) and a maker puts it on servers and discs, so a program that grows
past its ceiling, as one still carrying its debugging information does
several times over, is a fault to look at, not a number to raise quietly.

  check_sizes.py --default SIZE [--ceiling NAME=SIZE]... PATH...

SIZE is a number of bytes, or of KiB or MiB ("3MiB"). NAME is a file name
(any case); files not named have the default ceiling. Each PATH is a
program, a library or a folder whose *.exe and *.dll files (at any depth)
are checked.
"""
import os
import re
import sys

UNITS = {"": 1, "KiB": 1024, "MiB": 1024 * 1024}


def size_of(text):
    match = re.fullmatch(r"(\d+)(KiB|MiB|)", text)
    if not match:
        raise ValueError("size %r: bytes, or a number followed by KiB or MiB" % text)
    return int(match.group(1)) * UNITS[match.group(2)]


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
    args = sys.argv[1:]
    default = None
    ceilings = {}
    try:
        while args[:1] in (["--default"], ["--ceiling"]) and len(args) > 1:
            option, value = args[0], args[1]
            del args[:2]
            if option == "--default":
                default = value, size_of(value)
            else:
                name, _, size = value.partition("=")
                ceilings[name.lower()] = size, size_of(size)
    except ValueError as error:
        print(error, file=sys.stderr)
        return 2
    if default is None or not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    checked = 0
    over = []
    for path in files_under(args):
        shown, ceiling = ceilings.get(os.path.basename(path).lower(), default)
        size = os.path.getsize(path)
        checked += 1
        print("%s: %d bytes, ceiling %s" % (path, size, shown))
        if size > ceiling:
            over.append("%s: %d bytes, over its ceiling of %s" % (path, size, shown))
    if not checked:
        over.append("no program or library found in %s" % " ".join(args))
    for fault in over:
        print(fault)
    print("%d of %d programs within their ceilings" % (checked - len(over) if checked else 0, checked))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
