// The fixture itself: a test that fails while the program shows dialogs
// leaves them up, and the fixture must still end the program (else the
// failure waits for the watchdog, which buries its message).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell_fixture.h"

namespace shelltest {
namespace {

class FixtureTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        UsedBefore();
    }
};

std::string FileText(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each case leaves the main window disabled under what it opened.
TEST_F(FixtureTest, TheProgramEndsWhateverDialogsAreUp) {
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const fs::path there = out_ / "01 - Audio - Track  1.WAV";
    const Case cases[] = {
        {"the About box", [] { Command(CMD_ABOUT); }},
        {"the settings notebook and its pages", [] { Command(CMD_SETTINGS); }},
        {"the writing dialog under its question about a file that is there",
         [&] {
             std::ofstream(there) << "kept";
             SelectTracks({0});
             ASSERT_TRUE(pmtest::Click(ToolbarButton(CMD_WRITE_SELECTED)));
             ASSERT_NE(pmtest::WaitForMessageBox(), 0u);
             // The dialog starts its writer before it shows, so the
             // writer's question can come first.
             EXPECT_TRUE(pmtest::WaitUntil([] { return FindDialog(IDD_WRITING) != 0; }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseDisc(Disc({Pattern(300), Pattern(450)}));
        ASSERT_NE(StartAndWait(), 0u);
        ASSERT_TRUE(WaitForTracks(2));
        c.open();
        ASSERT_TRUE(pmtest::WaitUntil([] { return FrontDialog() != 0 && !pmtest::Info(Frame()).reachable; }))
            << pmtest::Tree();
        EXPECT_EQ(EndProgram(), 0) << pmtest::Tree();
        program_.reset();
    }
    EXPECT_EQ(FileText(there), "kept") << "the question was answered No";
}

}  // namespace
}  // namespace shelltest
