#!/usr/bin/env python3
"""Fails when a program that runs elevated imports a library that is not one
of the system's known libraries.

  check_known_libraries.py [--elevated NAME]... PATH...

The loader looks for an imported library first in the program's own folder,
before any of the program's code runs, unless the system counts it among its
known libraries: a library of that name put beside an elevated program would
run with its rights. The known libraries differ between versions; the list
below holds those that every Windows from XP to 11 counts. A program is
elevated when its manifest asks for requireAdministrator or
highestAvailable, or when it is named with --elevated. Each PATH is a
program or a folder whose *.exe files (at any depth) are checked.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_image import PeError, PeImage  # noqa: E402

KNOWN = {
    "advapi32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "oleaut32.dll", "rpcrt4.dll", "shell32.dll", "user32.dll",
}


def execution_level(image):
    for (kind, name), entries in image.resources().items():
        if kind == 24 and name == 1:
            text = entries[0][1].decode("utf-8", "replace")
            found = re.search(r'requestedExecutionLevel[^>]*level="([^"]+)"', text)
            return found.group(1) if found else None
    return None


def programs(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, _, files in sorted(os.walk(path)):
                for name in sorted(files):
                    if name.lower().endswith(".exe"):
                        yield os.path.join(folder, name)
        else:
            yield path


def main(argv):
    named = set()
    paths = []
    arguments = iter(argv[1:])
    for argument in arguments:
        if argument == "--elevated":
            named.add(next(arguments, "").lower())
        else:
            paths.append(argument)
    if not paths:
        raise SystemExit(__doc__)
    elevated = failed = 0
    for path in programs(paths):
        try:
            image = PeImage(path)
            level = execution_level(image)
            if os.path.basename(path).lower() not in named and level not in (
                    "requireAdministrator", "highestAvailable"):
                continue
            elevated += 1
            unknown = sorted({entry.dll for entry in image.imports()} - KNOWN)
        except PeError as error:
            elevated += 1
            unknown = [str(error)]
        if unknown:
            failed += 1
            print("%s runs elevated and imports what the loader looks for beside it: %s"
                  % (path, ", ".join(unknown)))
    if elevated == 0:
        print("no elevated program found in %s" % " ".join(paths))
        return 1
    print("%d of %d elevated programs import only the system's known libraries"
          % (elevated - failed, elevated))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
