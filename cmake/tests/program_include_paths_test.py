#!/usr/bin/env python3
"""What the program compiles against, read from the build's compile commands.

A file of the program (src/, its tests aside) is compiled with the
program's own folder and the platform's public headers on its include path,
nothing else: not the platform's insides, not Qt, not a test-control
folder. A test of the program has, besides, the test-control folders of
what it drives (platform/*/testcontrol, tools/mkdisc/include), the
project's test support (tests/...) and its own folder, never the whole
platform/. A library that exported its internals publicly would put them
there through every target that links it, and the include check of the
sources would not see it.

Usage: program_include_paths_test.py SOURCE_ROOT BUILD_DIR
"""

import json
import pathlib
import shlex
import sys


def include_dirs(command: str):
    args = shlex.split(command)
    for i, arg in enumerate(args):
        if arg in ("-I", "-isystem", "-iquote", "-idirafter") and i + 1 < len(args):
            yield args[i + 1]
        elif arg.startswith("-I") and len(arg) > 2:
            yield arg[2:]
        elif arg.startswith("-isystem") and len(arg) > len("-isystem"):
            yield arg[len("-isystem"):]


def main() -> int:
    root = pathlib.Path(sys.argv[1]).resolve()
    build = pathlib.Path(sys.argv[2]).resolve()
    allowed = {root / "src", root / "platform" / "include"}
    test_control = {root / "platform" / lib / "testcontrol" for lib in ("kernel", "cdrom", "pm")}
    test_control.add(root / "tools" / "mkdisc" / "include")
    test_support = root / "tests"
    src = root / "src"
    faults = []
    checked = 0
    for entry in json.loads((build / "compile_commands.json").read_text()):
        path = pathlib.Path(entry["directory"], entry["file"]).resolve()
        if src not in path.parents:
            continue
        in_tests = "tests" in path.relative_to(src).parts
        checked += 1
        command = entry.get("command") or shlex.join(entry["arguments"])
        for folder in include_dirs(command):
            resolved = pathlib.Path(entry["directory"], folder).resolve()
            if resolved in allowed:
                continue
            if in_tests and (resolved in test_control or resolved == path.parent
                             or resolved == test_support or test_support in resolved.parents):
                continue
            faults.append(f"{path.relative_to(root)}: compiled with {resolved} on its include path")
    for fault in sorted(set(faults)):
        print(f"program include path: {fault}", file=sys.stderr)
    if checked == 0:
        print("program include path: no file of the program in the compile commands", file=sys.stderr)
        return 1
    print(f"{checked} compilations of the program's files checked")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
