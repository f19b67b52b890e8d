#!/usr/bin/env python3
"""Fails when a shipped program or library needs more than the oldest Windows
we support: an imported DLL or function that the list of that Windows's
exports does not hold, or a header that asks for a newer system.

  check_imports.py LIST PATH...

LIST is the export list (windows-xp-sp3.txt). Each PATH is a program, a
library or a folder whose *.exe and *.dll files (at any depth) are checked,
so whatever the build puts into build/dist is checked without being named.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_image import PeError, PeImage  # noqa: E402


class ExportList:
    """The list file: a title line "# oldest: NAME MAJOR.MINOR", then sections
    "[dll]" with one exported name (or "#ordinal") a line. A section
    "[dll if the manifest depends on ASSEMBLY]" holds names that the DLL
    exports only in the version that manifest dependency selects."""

    def __init__(self, path):
        self.system = None
        self.version = None
        self.names = {}         # dll -> set of names
        self.conditional = {}   # dll -> {assembly: set of names}
        section = None
        with open(path, encoding="ascii") as f:
            for number, raw in enumerate(f, 1):
                line = raw.split(";", 1)[0].strip()
                title = re.match(r"#\s*oldest:\s*(.+?)\s+(\d+)\.(\d+)\s*$", raw.strip())
                if title:
                    self.system, self.version = title.group(1), (int(title.group(2)), int(title.group(3)))
                    continue
                if not line or (line.startswith("#") and not re.match(r"#\d+$", line)):
                    continue
                header = re.match(r"\[([\w.-]+)(?:\s+if the manifest depends on\s+([\w.-]+))?\]$", line)
                if header:
                    dll = header.group(1).lower()
                    if header.group(2):
                        section = self.conditional.setdefault(dll, {}).setdefault(header.group(2), set())
                    else:
                        section = self.names.setdefault(dll, set())
                    continue
                if section is None or not re.match(r"^(#\d+|[A-Za-z_?@$][\w?@$]*)$", line):
                    raise SystemExit("%s:%d: cannot read %r" % (path, number, raw.rstrip()))
                section.add(line)
        if not self.version:
            raise SystemExit("%s: no line '# oldest: NAME MAJOR.MINOR'" % path)


def manifest_dependencies(image):
    """Names of the assemblies the embedded application manifest depends on."""
    for (kind, name), entries in image.resources().items():
        if kind == 24 and name == 1:
            text = entries[0][1].decode("utf-8", "replace")
            return set(re.findall(r'<dependentAssembly>.*?name="([^"]+)"', text, re.S))
    return set()


def problems(image, exports, siblings):
    found = []
    for what, (major, minor) in (("operating-system version", image.os_version),
                                 ("subsystem version", image.subsystem_version)):
        if (major, minor) > exports.version:
            found.append("header asks for %s %d.%d, newer than %s (%d.%d)"
                         % (what, major, minor, exports.system, *exports.version))
    if image.has_delay_imports():
        found.append("delay-loaded imports, which this check does not read")
    dependencies = None
    for entry in image.imports():
        if entry.dll in siblings:
            continue  # a library we ship beside it, checked on its own
        known = exports.names.get(entry.dll)
        if known is None:
            found.append("%s: %s is not a system library of %s" % (entry, entry.dll, exports.system))
            continue
        key = entry.name if entry.name is not None else "#%d" % entry.ordinal
        if key in known:
            continue
        if dependencies is None:
            dependencies = manifest_dependencies(image)
        if any(key in names and assembly in dependencies
               for assembly, names in exports.conditional.get(entry.dll, {}).items()):
            continue
        hint = ""
        for assembly, names in exports.conditional.get(entry.dll, {}).items():
            if key in names:
                hint = " (it does only with a manifest dependency on %s)" % assembly
        found.append("%s: not exported by %s on %s%s" % (entry, entry.dll, exports.system, hint))
    return found


def programs(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, _, files in sorted(os.walk(path)):
                for name in sorted(files):
                    if name.lower().endswith((".exe", ".dll")):
                        yield os.path.join(folder, name)
        else:
            yield path


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    exports = ExportList(argv[1])
    checked = failed = 0
    for path in programs(argv[2:]):
        siblings = {name.lower() for name in os.listdir(os.path.dirname(path) or ".")
                    if name.lower().endswith(".dll")}
        try:
            found = problems(PeImage(path), exports, siblings)
        except PeError as error:
            found = [str(error)]
        checked += 1
        if found:
            failed += 1
            print("%s cannot run on %s:" % (path, exports.system))
            for line in found:
                print("  " + line)
    if checked == 0:
        print("no program found in %s" % " ".join(argv[2:]))
        return 1
    print("%d of %d programs import only what %s exports" % (checked - failed, checked, exports.system))
    if failed:
        print("A function whose documentation names %s or earlier as the minimum may be added to %s."
              % (exports.system, argv[1]))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
