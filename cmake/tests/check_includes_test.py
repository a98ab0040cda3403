#!/usr/bin/env python3
"""The include check against small trees of its own.

Each case starts from a tree that keeps every rule (a program, the platform's
libraries with their test-control folders, test support, the disc writer),
plants one include and runs cmake/check_includes.py on it as the build does.

Usage: check_includes_test.py [CheckIncludesTest.testCase ...]
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE.parent / "check_includes.py"
SOURCE_ROOT = HERE.parent.parent


def inc(*names):
    return "".join(f"#include {n if n.startswith('<') else chr(34) + n + chr(34)}\n" for n in names)


# The clean tree: every include in it is one the rules allow.
CLEAN_TREE = {
    "platform/include/os2/types.h": inc("<cstdint>"),
    "platform/include/os2/pmwin.h": inc("os2/types.h"),
    "platform/include/panelkit/panelkit.h": inc("os2/pmwin.h"),
    "platform/kernel/paths.h": inc("<string>"),
    "platform/kernel/paths.cpp": inc("kernel/paths.h", "kernel/clock.h", "<unistd.h>"),
    "platform/kernel/testcontrol/kernel/clock.h": inc("<chrono>"),
    "platform/kernel/tests/paths_test.cpp": inc("<gtest/gtest.h>", "kernel/paths.h", "support/testdir.h"),
    "platform/tcpip/tcpip.cpp": inc("os2/types.h", "<sys/socket.h>"),
    "platform/nls/uni.cpp": inc("os2/types.h"),
    "platform/profile/profile_store.h": inc("<string>"),
    "platform/profile/prf.cpp": inc("profile/profile_store.h", "kernel/paths.h"),
    "platform/cdrom/drive.h": inc("cdrom/cdrom_control.h"),
    "platform/cdrom/drive.cpp": inc("cdrom/drive.h", "kernel/clock.h", "kernel/paths.h"),
    "platform/cdrom/testcontrol/cdrom/cdrom_control.h": inc("os2/types.h"),
    "platform/cdrom/tests/drive_test.cpp": inc("cdrom/drive.h", "support/discs.h"),
    "platform/pm/core.h": inc("os2/pmwin.h"),
    "platform/pm/window.cpp": inc("pm/core.h", "kernel/clock.h"),
    "platform/pm/controls/control.h": inc("pm/core.h"),
    "platform/pm/testcontrol/pm/pmstate.h": inc("os2/pmwin.h"),
    "platform/pm/testcontrol/pm/testing/pmtest.h": inc("pm/pmstate.h"),
    "platform/pm/testing/pmtest.cpp": inc("pm/testing/pmtest.h", "pm/core.h"),
    "platform/pm/testing/script_run.cpp": inc("pm/testing/pmtest.h", "cdrom/cdrom_control.h",
                                              "panelkit/panelkit.h"),
    "platform/pm/tests/fixture.h": inc("support/pmthread.h"),
    "platform/pm/tests/windows_test.cpp": inc("fixture.h", "pm/testing/pmtest.h"),
    "platform/panelkit/classes.h": inc("pm/controls/control.h"),
    "platform/panelkit/toolbar.cpp": inc("panelkit/classes.h", "panelkit/panelkit.h", "pm/core.h"),
    "platform/display/display.h": inc("<QObject>", "pm/core.h", "pm/pmstate.h"),
    "platform/display/display.cpp": inc("display/display.h", "panelkit/panelkit.h", "kernel/paths.h"),
    "platform/display/testing/displaytest.h": inc("<QWidget>", "display/display.h"),
    "platform/display/tests/frame_test.cpp": inc("display/testing/displaytest.h", "pm/testing/pmtest.h"),
    "src/common/ini.h": inc("os2/types.h"),
    "src/shell/mainwnd.h": inc("os2/pmwin.h"),
    "src/shell/main.cpp": inc("<string>", "mainwnd.h", "common/ini.h", "panelkit/panelkit.h"),
    "src/shell/tests/main_test.cpp": inc("<gtest/gtest.h>", "kernel/clock.h", "cdrom/cdrom_control.h",
                                         "pm/testing/pmtest.h", "mkdisc/disc_writer.h",
                                         "support/testdir.h", "shell/mainwnd.h"),
    "tests/support/testdir.h": inc("<filesystem>"),
    "tests/support/pmthread.h": inc("os2/pmwin.h"),
    "tests/support/discs.h": inc("mkdisc/disc_writer.h"),
    "tools/mkdisc/include/mkdisc/disc_writer.h": inc("<string>"),
    "tools/mkdisc/main.cpp": inc("mkdisc/disc_writer.h"),
}


def run_check(root: pathlib.Path, stamp: pathlib.Path = None):
    args = [sys.executable, str(CHECK), str(root)] + ([str(stamp)] if stamp else [])
    return subprocess.run(args, capture_output=True, text=True)


class CheckIncludesTest(unittest.TestCase):
    def make_tree(self, planted=None):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        root = pathlib.Path(tmp.name)
        files = dict(CLEAN_TREE)
        if planted:
            path, include = planted
            files[path] = files.get(path, "") + inc(include)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        return root

    def assertPlantedFails(self, path, include, reason):
        root = self.make_tree((path, include))
        line = (root / path).read_text().count("\n")
        result = run_check(root)
        self.assertEqual(result.returncode, 1, f"{path}: {include} passed\n{result.stderr}")
        faults = result.stderr.strip().splitlines()
        # One fault, at the planted line, saying why.
        self.assertEqual(len(faults), 1, result.stderr)
        self.assertIn(f"{path}:{line}:", faults[0])
        self.assertIn(reason, faults[0])

    def testCleanTreePasses(self):
        root = self.make_tree()
        stamp = root / "include_boundary.ok"
        result = run_check(root, stamp)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertTrue(stamp.is_file())

    def testRelativeIncludesFail(self):
        cases = [
            # The way past the program's boundary: the file is found beside.
            ("src/shell/main.cpp", "../../platform/kernel/paths.h"),
            # Even where it names one of the program's own headers.
            ("src/shell/main.cpp", "../common/ini.h"),
            ("src/shell/tests/main_test.cpp", "../../../platform/kernel/paths.h"),
            ("src/shell/main.cpp", "./mainwnd.h/../mainwnd.h"),
            ("src/shell/main.cpp", "/usr/include/unistd.h"),
            # Inside the platform: past the layers.
            ("platform/pm/window.cpp", "../kernel/paths.h"),
            ("platform/kernel/paths.cpp", "../display/display.h"),
            ("platform/pm/tests/windows_test.cpp", "../../kernel/paths.h"),
            # And in the trees around them.
            ("tests/support/pmthread.h", "../../platform/pm/core.h"),
            ("tools/mkdisc/main.cpp", "../../platform/cdrom/drive.h"),
        ]
        for path, include in cases:
            with self.subTest(path=path, include=include):
                self.assertPlantedFails(path, include, "climbs out")

    def testUpwardPlatformIncludesFail(self):
        cases = [
            # The kernel lies under everything.
            ("platform/kernel/paths.cpp", "pm/core.h", "belongs to pm"),
            ("platform/kernel/paths.cpp", "cdrom/drive.h", "belongs to cdrom"),
            ("platform/kernel/paths.cpp", "pm/pmstate.h", "belongs to pm"),
            ("platform/kernel/paths.cpp", "profile/profile_store.h", "belongs to profile"),
            # The window manager's core lies under the controls library, the
            # display and its own test driver, and beside the CD-ROM driver.
            ("platform/pm/window.cpp", "display/display.h", "belongs to display"),
            ("platform/pm/window.cpp", "panelkit/classes.h", "belongs to panelkit"),
            ("platform/pm/window.cpp", "panelkit/panelkit.h", "controls library"),
            ("platform/pm/window.cpp", "pm/testing/pmtest.h", "belongs to pm/testing"),
            ("platform/pm/window.cpp", "cdrom/cdrom_control.h", "belongs to cdrom"),
            ("platform/pm/controls/control.h", "display/display.h", "belongs to display"),
            # The controls library lies under the display.
            ("platform/panelkit/toolbar.cpp", "display/display.h", "belongs to display"),
            # The display lies under the test driver and its own test helpers.
            ("platform/display/display.cpp", "pm/testing/pmtest.h", "belongs to pm/testing"),
            ("platform/display/display.cpp", "display/testing/displaytest.h", "belongs to display/testing"),
            # Libraries side by side include none of each other.
            ("platform/cdrom/drive.cpp", "profile/profile_store.h", "belongs to profile"),
            ("platform/cdrom/drive.cpp", "pm/core.h", "belongs to pm"),
            ("platform/profile/prf.cpp", "cdrom/drive.h", "belongs to cdrom"),
            ("platform/tcpip/tcpip.cpp", "kernel/paths.h", "belongs to kernel"),
            ("platform/nls/uni.cpp", "kernel/clock.h", "belongs to kernel"),
            # A test sits over its library, not over all of the platform.
            ("platform/kernel/tests/paths_test.cpp", "pm/testing/pmtest.h", "belongs to pm/testing"),
            ("platform/cdrom/tests/drive_test.cpp", "pm/core.h", "belongs to pm"),
            # The public headers include only public headers.
            ("platform/include/os2/pmwin.h", "kernel/paths.h", "not a public platform header"),
            ("platform/include/os2/pmwin.h", "panelkit/panelkit.h", "controls library"),
            # Qt is the display's alone.
            ("platform/pm/window.cpp", "<QWidget>", "only the display"),
            ("platform/panelkit/toolbar.cpp", "<QtWidgets/QWidget>", "only the display"),
        ]
        for path, include, reason in cases:
            with self.subTest(path=path, include=include):
                self.assertPlantedFails(path, include, reason)

    def testAllowedPlatformIncludesPass(self):
        cases = [
            ("platform/display/display.cpp", "pm/controls/control.h"),
            ("platform/display/display.cpp", "panelkit/classes.h"),
            ("platform/panelkit/toolbar.cpp", "kernel/paths.h"),
            ("platform/pm/testing/script_run.cpp", "cdrom/drive.h"),
            ("platform/pm/testing/script_run.cpp", "panelkit/classes.h"),
            ("platform/profile/prf.cpp", "kernel/clock.h"),
            ("platform/display/tests/frame_test.cpp", "kernel/paths.h"),
            ("platform/pm/tests/windows_test.cpp", "support/testdir.h"),
            ("platform/cdrom/tests/drive_test.cpp", "mkdisc/disc_writer.h"),
            ("platform/display/display.cpp", "<QWidget>"),
            ("platform/kernel/paths.cpp", "<sys/xattr.h>"),
        ]
        for path, include in cases:
            with self.subTest(path=path, include=include):
                root = self.make_tree((path, include))
                result = run_check(root)
                self.assertEqual(result.returncode, 0, result.stderr)

    def testProgramBoundaryHolds(self):
        cases = [
            ("src/shell/main.cpp", "kernel/paths.h", "not a header of the program"),
            ("src/shell/main.cpp", "kernel/clock.h", "for tests only"),
            ("src/shell/main.cpp", "pm/testing/pmtest.h", "for tests only"),
            ("src/shell/main.cpp", "mkdisc/disc_writer.h", "for tests only"),
            ("src/shell/main.cpp", "<unistd.h>", "not a C++ standard header"),
            ("src/shell/main.cpp", "<QWidget>", "not a C++ standard header"),
            ("src/shell/main.cpp", "os2/missing.h", "not a public platform header"),
            # A test of the program drives the platform through the
            # test-control folders only, never through its other insides.
            ("src/shell/tests/main_test.cpp", "kernel/paths.h", "not a header of the program"),
            ("src/shell/tests/main_test.cpp", "pm/core.h", "not a header of the program"),
            ("src/shell/tests/main_test.cpp", "display/display.h", "not a header of the program"),
            ("src/shell/main.cpp", "pm/pmstate.h", "for tests only"),
        ]
        for path, include, reason in cases:
            with self.subTest(path=path, include=include):
                self.assertPlantedFails(path, include, reason)

    def testTheSourceTreePasses(self):
        result = run_check(SOURCE_ROOT)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
