/*
 * Runs the built prfdump program as a separate process and checks its exit code and what it
 * prints. One test writes a profile through the Prf calls and compares the whole dump; the others
 * hand the tool damaged, missing or non-regular files. RunPrfdump goes through a shell and waits
 * without limit, so the test where the tool might hang uses rwtest::Child with a time limit
 * instead.
 */
#include <sys/wait.h>

#include <cstdio>

#include "profile_test_util.h"
#include "support/child.h"
#include "support/devices.h"

namespace {

using namespace prftest;

// exitCode is -1 when the tool could not be started or did not exit by itself; out holds both
// output streams.
struct ToolRun {
    int exitCode;
    std::string out;
};

// The tool with its output and errors; the path is ours, quoted.
ToolRun RunPrfdump(const fs::path& file) {
    std::string cmd = std::string("'") + PRFDUMP_EXE + "' '" + file.string() + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    EXPECT_NE(p, nullptr);
    ToolRun r{-1, {}};
    char buf[256];
    while (p && std::fgets(buf, sizeof buf, p)) r.out += buf;
    // Called only after reading to the end of the output, so the tool is not cut off while it
    // still prints.
    int status = p ? ::pclose(p) : -1;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Prfdump, PrintsEveryApplicationKeyAndValue) {
    TempDir dir;
    const fs::path file = dir / "RIPWELL.INI";
    HINI h = Open(file);
    ASSERT_NE(h, 0u);
    const int32_t drive = -1;
    const uint8_t odd[3] = {0x00, 0x7f, 0xff};
    ASSERT_TRUE(PrfWriteProfileString(h, "General", "Format", "MP3"));
    ASSERT_TRUE(PrfWriteProfileData(h, "General", "CD-ROM", &drive, 4));
    // Eight characters and the closing NUL, so it counts as text, and its quotes and backslash
    // must come out escaped.
    ASSERT_TRUE(PrfWriteProfileData(h, "Files", "Directory", "C:\\a \"b\"", 9));
    ASSERT_TRUE(PrfWriteProfileData(h, "Files", "Odd", odd, 3));
    // The length leaves out the NUL, so printable bytes alone must still be shown as hex.
    ASSERT_TRUE(PrfWriteProfileData(h, "Files", "NoNul", "ab", 2));
    ASSERT_TRUE(PrfWriteProfileString(h, "ID3", "Bj\xf6rk", ""));
    PrfCloseProfile(h);

    ToolRun r = RunPrfdump(file);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "[General]\n"
              "  Format = \"MP3\"\n"
              "  CD-ROM = hex ff ff ff ff (int -1)\n"
              "[Files]\n"
              "  Directory = \"C:\\\\a \\\"b\\\"\"\n"
              "  Odd = hex 00 7f ff\n"
              "  NoNul = hex 61 62\n"
              "[ID3]\n"
              "  Bj\\xf6rk = \"\"\n");
}

TEST(Prfdump, DamagedOrMissingFilesFail) {
    TempDir dir;
    // Fails at the signature, and the parser's reason has to reach the output.
    WriteFile(dir / "BAD.INI", {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ToolRun bad = RunPrfdump(dir / "BAD.INI");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.out.find("damaged profile: no profile signature"), std::string::npos) << bad.out;

    ToolRun missing = RunPrfdump(dir / "NONE.INI");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir / "NONE.INI")) << "the tool creates nothing";
}

// A FIFO would keep the tool waiting for a writer for ever; nothing but a
// regular file is read.
TEST(Prfdump, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "FIFO.INI").c_str(), 0600), 0);
    // Opening the link leads to the FIFO, so the tool must judge what it opened and not the name.
    fs::create_symlink(dir / "FIFO.INI", dir / "LINK.INI");
    fs::create_directory(dir / "DIR.INI");
    rwtest::NullDevice device(dir.path());
    ASSERT_FALSE(device.path().empty()) << device.why();
    for (const fs::path& path : {dir / "FIFO.INI", dir / "LINK.INI", dir / "DIR.INI", device.path()}) {
        SCOPED_TRACE(path);
        rwtest::Child tool(PRFDUMP_EXE, {path.string()}, dir.path(), {}, "prfdump");
        ASSERT_TRUE(tool.Started());
        rwtest::ChildEnd end = tool.Wait(std::chrono::seconds(60));
        // A tool that waits for a writer becomes a failed check here instead of a test run that
        // never ends.
        ASSERT_FALSE(end.hung) << "the tool waited";
        EXPECT_EQ(end.exitCode, 1);
        EXPECT_EQ(end.err, "prfdump: " + path.string() + ": not a regular file\n");
        EXPECT_EQ(end.out, "");
    }
    EXPECT_TRUE(fs::is_fifo(dir / "FIFO.INI"));
}

}  // namespace
