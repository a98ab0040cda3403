// The platform's diagnostic lines keep the reason a return code loses.
#include "kernel/diag.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// The sink is a plain function with no state of its own, so it finds the running test's lines
// through this pointer.
std::vector<std::string>* g_lines = nullptr;

void Capture(std::string_view line) {
    // Makes a copy, because the view need not outlive the call.
    g_lines->emplace_back(line);
}

struct DiagTest : ::testing::Test {
    std::vector<std::string> lines;
    void SetUp() override {
        g_lines = &lines;
        os2::diag::SetSinkForTests(&Capture);
    }
    void TearDown() override {
        // The sink goes first, so that no line can reach Capture once g_lines is null.
        os2::diag::SetSinkForTests(nullptr);
        g_lines = nullptr;
    }
};

// The form is "component: action (path): reason". An errno of 0 drops the reason, and a line
// without a path has no brackets.
TEST_F(DiagTest, LinesNameWhereWhatPathAndReason) {
    os2::diag::HostError("cdrom", "open", "/dev/sr0", EACCES);
    os2::diag::HostError("cdrom", "lock door", "", ENXIO);
    os2::diag::HostError("kernel", "copy", "/x", 0);
    os2::diag::Problem("os2profile", "damaged: key offset past the end", "/home/u/RIPWELL.INI");
    os2::diag::Problem("pm", "dialog 204: control 10 could not be created");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "cdrom: open (/dev/sr0): Permission denied");
    EXPECT_EQ(lines[1], "cdrom: lock door: No such device or address");
    EXPECT_EQ(lines[2], "kernel: copy (/x)");
    EXPECT_EQ(lines[3], "os2profile: damaged: key offset past the end (/home/u/RIPWELL.INI)");
    EXPECT_EQ(lines[4], "pm: dialog 204: control 10 could not be created");
}

}  // namespace
