#!/usr/bin/env python3
"""The program's layer boundary, checked at build time.

Code under src/ may include only
  - the platform's public headers: "os2/..." and "panelkit/..." (platform/include),
  - the C++ standard library (<string>, <cstring>, ...),
  - the program's own headers: a file beside the includer, or one under src/.
Tests of the program (files in a tests/ folder under src/) may also include
the test-control headers "os2test/..." (platform/testcontrol), the project's
test support (tests/...), and any header in angle brackets (test frameworks,
reference libraries).

Anything else (a platform internal such as "kernel/paths.h", a Linux header
such as <unistd.h>) fails the build with the file and line.

Usage: check_includes.py SOURCE_ROOT [STAMP]
"""

import pathlib
import re
import sys

CXX_STANDARD_HEADERS = {
    # C++ library headers
    "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "charconv", "chrono",
    "codecvt", "compare", "complex", "concepts", "condition_variable", "coroutine", "deque",
    "exception", "execution", "expected", "filesystem", "format", "forward_list", "fstream",
    "functional", "future", "initializer_list", "iomanip", "ios", "iosfwd", "iostream", "istream",
    "iterator", "latch", "limits", "list", "locale", "map", "memory", "memory_resource", "mutex",
    "new", "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges", "ratio",
    "regex", "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location", "span",
    "sstream", "stack", "stdexcept", "stop_token", "streambuf", "string", "string_view",
    "syncstream", "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo",
    "unordered_map", "unordered_set", "utility", "valarray", "variant", "vector", "version",
    # the C library as C++ offers it
    "cassert", "cctype", "cerrno", "cfenv", "cfloat", "cinttypes", "climits", "clocale", "cmath",
    "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "ctime",
    "cuchar", "cwchar", "cwctype",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def main() -> int:
    root = pathlib.Path(sys.argv[1]).resolve()
    src = root / "src"
    public = root / "platform" / "include"
    testcontrol = root / "platform" / "testcontrol"
    test_support = root / "tests"
    faults = []

    for path in sorted(src.rglob("*")):
        if path.suffix not in {".c", ".cpp", ".h"} or not path.is_file():
            continue
        in_tests = "tests" in path.relative_to(src).parts
        for number, line in enumerate(path.read_text(encoding="latin-1").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            bracket, name = m.groups()
            where = f"{path.relative_to(root)}:{number}"
            if bracket == "<":
                if name in CXX_STANDARD_HEADERS or in_tests:
                    continue
                faults.append(f"{where}: <{name}> is not a C++ standard header")
                continue
            if name.startswith(("os2/", "panelkit/")):
                if (public / name).is_file():
                    continue
                faults.append(f'{where}: "{name}" is not a public platform header')
                continue
            if name.startswith("os2test/"):
                if in_tests and (testcontrol / name).is_file():
                    continue
                faults.append(f'{where}: "{name}" is for tests only' if not in_tests
                              else f'{where}: "{name}" is no test-control header')
                continue
            if (path.parent / name).is_file() or (src / name).is_file():
                continue
            if in_tests and (test_support / name).is_file():
                continue
            if in_tests and any(p.name == name for p in test_support.rglob(name)):
                continue
            faults.append(f'{where}: "{name}" is not a header of the program')

    for fault in faults:
        print(f"include boundary: {fault}", file=sys.stderr)
    if faults:
        return 1
    if len(sys.argv) > 2:
        pathlib.Path(sys.argv[2]).write_text("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
