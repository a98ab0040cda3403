// The script's syntax: what parses, and what is refused with the line and
// the reason, before any step runs.
#include <gtest/gtest.h>

#include <string>

#include "pm/testing/script.h"

namespace {

using os2::pm::script::Parse;
using os2::pm::script::StepCount;

TEST(ScriptParse, ReadsEveryFormOfNameAndArgument) {
    const char* text =
        "# a comment, then a blank line\n"
        "\n"
        "let main \"Script*\"/client\n"
        "timeout 5\n"
        "wait $main/10\n"
        "wait //11\n"
        "wait \"Script probe\"//12\n"
        "wait-text $main/12 \"Hello \\\"A*\"\n"
        "check-state \"Script probe\"/menu \"items=*\"\n"
        "type $main/11 \"\"\n"
        "type $main/11 plain\n"
        "key $main/11 enter\n"
        "key $main/11 \"x\"\n"
        "click $main/10 3 4\r\n"
        "menu popup 602\n"
        "menu \"Script probe\"/menu \"~Quit\"\n"
        "answer msgbox yes\n"
        "answer \"Probe question\" 7\n"
        "wait-items popup 3\n"
        "wait-item popup 1 \"Sec*\"\n"
        "eject e:\n"
        "load F \"/tmp/a disc.cue\"\n"
        "slow E: 20\n"
        "hold E: 300\n"
        "release E:\n"
        "wait-held E:\n"
        "dump /tmp/tree.txt $main\n"
        "wait-file \"/tmp/go\"\n"
        "resize \"Script probe\" 300 200\n"
        "move \"Script probe\" 30 20\n"
        "maximize \"Script probe\"\n"
        "wait-pos \"Script probe\" 0 0 1024 768\n"
        "pointer 10 20\n"
        "echo \"a line\"\n"
        "close \"Script probe\"\n"
        "exit 4";
    std::string error;
    auto script = Parse(text, &error);
    ASSERT_TRUE(script) << error;
    // The comment, the blank line and the let are no steps.
    EXPECT_EQ(StepCount(*script), 33u);
}

// A step's bound in whole seconds (decimal or hexadecimal) or in a
// fraction of them to the millisecond.
TEST(ScriptParse, ABoundIsWholeSecondsOrAFraction) {
    std::string error;
    auto script = Parse("timeout 2\ntimeout 0x10\ntimeout 0.2\ntimeout 1.25\ntimeout 0.001\n", &error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(StepCount(*script), 5u);
}

TEST(ScriptParse, RefusesWithTheLineAndTheReason) {
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"wait \"a\"\nclik \"a\"", "line 2: no verb clik"},
        {"wait", "line 1: wait takes 1 arguments, not 0"},
        {"wait \"a\" \"b\"", "line 1: wait takes 1 arguments, not 2"},
        {"click \"a\" 3", "line 1: click takes a window, or a window and a point"},
        {"wait \"a", "line 1: a quoted text is not closed"},
        {"wait \"a\\q\"", "line 1: unknown escape \\q"},
        {"wait Cancel", "line 1: wait: \"Cancel\" is no window id, text (in quotes) or keyword"},
        {"wait $main/1", "line 1: wait: no alias $main (let it first)"},
        {"let main \"a\"\nwait 5/$main", "line 2: wait: an alias stands only at the start of a name"},
        {"wait /5", "line 1: wait: a name starts with one slash"},
        {"wait \"a\"/", "line 1: wait: a name ends with a slash"},
        {"wait \"a\"///5", "line 1: wait: three slashes in a row"},
        {"wait \"a\"/popup", "line 1: wait: popup stands only at the start of a name"},
        {"timeout 0", "line 1: timeout: a bound of less than a millisecond"},
        {"timeout 0.0009", "line 1: timeout: a bound of less than a millisecond"},
        {"timeout -1", "line 1: timeout: a bound of less than a millisecond"},
        {"timeout 0.", "line 1: timeout: \"0.\" is no number"},
        {"timeout .5", "line 1: timeout: \".5\" is no number"},
        {"timeout 1.2.3", "line 1: timeout: \"1.2.3\" is no number"},
        {"timeout soon", "line 1: timeout: \"soon\" is no number"},
        {"key \"a\"/1 ctrl", "line 1: key: no key ctrl"},
        {"key \"a\"/1 \"ab\"", "line 1: key: a key in quotes is one character"},
        {"answer msgbox maybe", "line 1: answer: no button maybe"},
        {"menu popup -1", "line 1: menu: an item is its index from 0 or its text in quotes"},
        {"eject EF", "line 1: eject: \"EF\" is no drive letter"},
        {"dump \"\"", "line 1: dump: an empty file name"},
        {"let \"main\" \"a\"", "line 1: let: an alias is a plain word"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Parse(c.script, &error)) << c.script;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << "\n gave: " << error;
    }
}

}  // namespace
