#!/usr/bin/env python3
"""The layer boundaries, checked at build time.

No include anywhere climbs out of where it is looked up: a quoted include
with a ".." step (or an absolute path) reaches past every rule below, so it
fails wherever it stands.

The program (src/) may include only
  - the platform's public headers: "os2/..." and "panelkit/..." (platform/include),
  - the C++ standard library (<string>, <cstring>, ...),
  - the program's own headers: a file beside the includer, or one under src/.
Tests of the program (files in a tests/ folder under src/) may also include
what a test may drive of the platform, each from the include folder of its
own library: "kernel/clock.h" and "kernel/device.h" (platform/kernel/
testcontrol), "cdrom/cdrom_control.h" (platform/cdrom/testcontrol), the
window manager's test driver "pm/testing/pmtest.h" and the state it reads
("pm/pmstate.h", "pm/pmcontrols.h"; platform/pm/testcontrol); the disc-image writer
"mkdisc/disc_writer.h" (tools/mkdisc/include); the project's test support
(tests/...); and any header in angle brackets (test frameworks, reference
libraries).

The platform (platform/) is a stack of libraries, as their CMakeLists.txt
link them; a library includes the internals of those below it, never of one
above it or beside it:

  display            over pm, panelkit, kernel  (display/testing over display)
  pm/testing         over pm, panelkit, cdrom, kernel  (the test driver)
  panelkit           over pm, kernel
  pm                 over kernel  (pm/controls, pm/resources are pm's own)
  cdrom, profile     over kernel
  kernel, tcpip, nls over nothing

Every library may include the public "os2/..." headers. The controls
library's public header "panelkit/panelkit.h" and its own insides
("panelkit/classes.h") are panelkit's, so only panelkit and what lies over
it include them. The public headers (platform/include) include only public
headers. Qt stays in the display: <Q...> is
included only under platform/display. A test of a library (a file in its
tests/ folder) may include what the library may, the window manager's test
driver when the library lies over pm, the headers beside it and the
project's test support (tests/...).

Anything else (a platform internal such as "kernel/paths.h" in the program,
"pm/core.h" in the kernel, a Linux header such as <unistd.h> in the program)
fails the build with the file and line.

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

# What each library of the platform may include of the platform's insides:
# itself and what it links (platform/*/CMakeLists.txt).
PLATFORM_LAYERS = {
    "kernel": {"kernel"},
    "tcpip": {"tcpip"},
    "nls": {"nls"},
    "profile": {"profile", "kernel"},
    "cdrom": {"cdrom", "kernel"},
    "pm": {"pm", "kernel"},
    "panelkit": {"panelkit", "pm", "kernel"},
    "pm/testing": {"pm/testing", "pm", "panelkit", "cdrom", "kernel"},
    "display": {"display", "pm", "panelkit", "kernel"},
    "display/testing": {"display/testing", "display", "pm", "panelkit", "kernel"},
}
# Libraries in a folder of another, named by their path.
NESTED_LAYERS = ("pm/testing", "display/testing")
QT_LAYERS = {"display", "display/testing"}

SOURCE_SUFFIXES = {".c", ".cpp", ".h"}
# The trees whose includes are checked for climbing.
CHECKED_TREES = ("src", "platform", "tools", "tests", "bench", "plugins")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Tree:
    def __init__(self, root: pathlib.Path):
        self.root = root
        self.src = root / "src"
        self.platform = root / "platform"
        self.public = self.platform / "include"
        self.test_support = root / "tests"
        # The include folders of what tests may drive of the platform and
        # of the disc-image writer.
        self.test_control = [self.platform / "kernel" / "testcontrol",
                             self.platform / "cdrom" / "testcontrol",
                             self.platform / "pm" / "testcontrol",
                             root / "tools" / "mkdisc" / "include"]

    def in_test_control(self, name: str) -> bool:
        return any((folder / name).is_file() for folder in self.test_control)

    def in_test_support(self, name: str) -> bool:
        if (self.test_support / name).is_file():
            return True
        return "/" not in name and any(p.is_file() for p in self.test_support.rglob(name))


def sources(folder: pathlib.Path):
    if not folder.is_dir():
        return
    for path in sorted(folder.rglob("*")):
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            yield path


def includes(path: pathlib.Path):
    for number, line in enumerate(path.read_text(encoding="latin-1").splitlines(), 1):
        m = INCLUDE.match(line)
        if m:
            yield number, m.group(1), m.group(2)


def climbs(name: str) -> bool:
    return name.startswith("/") or ".." in pathlib.PurePosixPath(name).parts


def check_climbing(tree: Tree, faults: list):
    for top in CHECKED_TREES:
        for path in sources(tree.root / top):
            for number, bracket, name in includes(path):
                if bracket == '"' and climbs(name):
                    faults.append(f'{path.relative_to(tree.root)}:{number}: "{name}" climbs out of '
                                  "the include folders (name the header from its folder)")


def check_program(tree: Tree, faults: list):
    for path in sources(tree.src):
        in_tests = "tests" in path.relative_to(tree.src).parts
        for number, bracket, name in includes(path):
            where = f"{path.relative_to(tree.root)}:{number}"
            if bracket == "<":
                if name in CXX_STANDARD_HEADERS or in_tests:
                    continue
                faults.append(f"{where}: <{name}> is not a C++ standard header")
                continue
            if climbs(name):
                continue  # reported once, by check_climbing
            if name.startswith(("os2/", "panelkit/")):
                if (tree.public / name).is_file():
                    continue
                faults.append(f'{where}: "{name}" is not a public platform header')
                continue
            if (path.parent / name).is_file() or (tree.src / name).is_file():
                continue
            if in_tests and (tree.in_test_control(name) or tree.in_test_support(name)):
                continue
            if tree.in_test_control(name):
                faults.append(f'{where}: "{name}" is for tests only')
                continue
            faults.append(f'{where}: "{name}" is not a header of the program')


def platform_layer(relative: pathlib.PurePosixPath) -> str:
    text = relative.as_posix()
    for nested in NESTED_LAYERS:
        if text == nested or text.startswith(nested + "/"):
            return nested
    return relative.parts[0]


def check_platform(tree: Tree, faults: list):
    for path in sources(tree.platform):
        relative = pathlib.PurePosixPath(path.relative_to(tree.platform).as_posix())
        where_file = path.relative_to(tree.root)
        public = relative.parts[0] == "include"
        layer = None if public else platform_layer(relative)
        if not public and layer not in PLATFORM_LAYERS:
            faults.append(f"{where_file}: lies in no library of the platform")
            continue
        in_tests = "tests" in relative.parts
        may = set() if public else set(PLATFORM_LAYERS[layer])
        if in_tests:
            # A test drives its library with the test helpers of the
            # libraries it lies over (the test driver over pm).
            may |= {nested for nested in NESTED_LAYERS if nested.split("/")[0] in may}
        for number, bracket, name in includes(path):
            where = f"{where_file}:{number}"
            if bracket == "<":
                if name.startswith(("Q", "qt")) and layer not in QT_LAYERS:
                    faults.append(f"{where}: <{name}> is Qt, which only the display includes")
                continue
            if climbs(name):
                continue  # reported once, by check_climbing
            if name.startswith("os2/") or (tree.public / name).is_file():
                if not (tree.public / name).is_file():
                    faults.append(f'{where}: "{name}" is not a public platform header')
                elif name.startswith("panelkit/") and (public or "panelkit" not in may):
                    faults.append(f'{where}: "{name}" is the controls library\'s, which lies '
                                  f"above {'the public headers' if public else layer}")
                continue
            if public:
                faults.append(f'{where}: "{name}" is not a public platform header')
                continue
            if (path.parent / name).is_file():
                continue
            target = platform_layer(pathlib.PurePosixPath(name)) if "/" in name else None
            if target in PLATFORM_LAYERS:
                if not ((tree.platform / name).is_file() or tree.in_test_control(name)):
                    faults.append(f'{where}: "{name}" is no header of the platform')
                elif target not in may:
                    faults.append(f'{where}: "{name}" belongs to {target}, which {layer} does not '
                                  "lie over")
                continue
            if in_tests and (tree.in_test_support(name) or tree.in_test_control(name)):
                continue
            faults.append(f'{where}: "{name}" is no header of {layer}')


def main() -> int:
    tree = Tree(pathlib.Path(sys.argv[1]).resolve())
    faults = []
    check_climbing(tree, faults)
    check_program(tree, faults)
    check_platform(tree, faults)

    for fault in faults:
        print(f"include boundary: {fault}", file=sys.stderr)
    if faults:
        return 1
    if len(sys.argv) > 2:
        pathlib.Path(sys.argv[2]).write_text("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
