#!/usr/bin/env python3
"""Fails unless every program (*.exe) found under the paths carries the
application manifest that qv_shipped_program embeds: resource 1 of type 24,
well-formed, with an identity (Windows XP needs one), an explicit execution
level without UI access, the supported-OS entries from Vista to Windows 10
and 11, and system DPI awareness.

  check_manifests.py [--level PROGRAM=LEVEL ...] PATH...

--level names the level a program must have (a program that is not there
is not checked for it)."""
import os
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_image import PeError, PeImage  # noqa: E402

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SUPPORTED_OS = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
LEVELS = ("asInvoker", "requireAdministrator", "highestAvailable")


def manifest_problems(image, expected_level):
    manifests = [entries for (kind, name), entries in image.resources().items() if kind == 24]
    found = [entries for (kind, name), entries in image.resources().items() if (kind, name) == (24, 1)]
    if not found:
        return ["no application manifest (resource 1 of type 24)%s"
                % (" but %d manifest(s) of other ids" % len(manifests) if manifests else "")]
    if len(found[0]) != 1:
        return ["%d languages of the manifest; the loader takes one" % len(found[0])]
    try:
        root = ElementTree.fromstring(found[0][0][1])
    except ElementTree.ParseError as error:
        return ["manifest is not well-formed XML: %s" % error]
    problems = []
    if root.tag != ASM_V1 + "assembly" or root.get("manifestVersion") != "1.0":
        problems.append("root element is not an assembly of manifest version 1.0")
    identity = root.find(ASM_V1 + "assemblyIdentity")
    if identity is None:
        problems.append("no assemblyIdentity (Windows XP refuses the manifest without one)")
    elif identity.get("type") != "win32" or identity.get("processorArchitecture") != "x86":
        problems.append("assemblyIdentity is not type win32, architecture x86")
    levels = root.findall(".//%srequestedExecutionLevel" % ASM_V3)
    if len(levels) != 1:
        problems.append("%d requestedExecutionLevel elements, one wanted" % len(levels))
    else:
        level = levels[0].get("level")
        if level not in LEVELS:
            problems.append("execution level %r is none of %s" % (level, ", ".join(LEVELS)))
        elif expected_level and level != expected_level:
            problems.append("execution level %s, but %s was decided" % (level, expected_level))
        if levels[0].get("uiAccess") != "false":
            problems.append("uiAccess is not false")
    ids = {element.get("Id", "").lower() for element in root.iter(COMPATIBILITY + "supportedOS")}
    for guid, name in SUPPORTED_OS.items():
        if guid not in ids:
            problems.append("no supportedOS entry for %s" % name)
    dpi = [element.text for element in root.iter(WINDOWS_SETTINGS + "dpiAware")]
    if [text.strip().lower() for text in dpi if text] != ["true"]:
        problems.append("not marked DPI aware (dpiAware true)")
    return problems


def main(argv):
    levels = {}
    paths = []
    args = iter(argv[1:])
    for arg in args:
        if arg == "--level":
            program, _, level = next(args).partition("=")
            levels[program.lower()] = level
        else:
            paths.append(arg)
    if not paths:
        raise SystemExit(__doc__)
    programs = []
    for path in paths:
        if os.path.isdir(path):
            programs += [os.path.join(folder, name) for folder, _, files in sorted(os.walk(path))
                         for name in sorted(files) if name.lower().endswith(".exe")]
        else:
            programs.append(path)
    failed = 0
    for program in programs:
        try:
            problems = manifest_problems(PeImage(program), levels.get(os.path.basename(program).lower()))
        except PeError as error:
            problems = [str(error)]
        if problems:
            failed += 1
            print("%s:" % program)
            for problem in problems:
                print("  " + problem)
    if not programs:
        print("no program found in %s" % " ".join(paths))
        return 1
    print("%d of %d programs carry a complete manifest" % (len(programs) - failed, len(programs)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
