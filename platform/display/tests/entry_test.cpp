// The process entry: the program's main runs as OS/2 thread 1 on a thread
// that is not the process's main thread, headless and with the Qt display,
// and its result (or what it gives exit()) is the process's exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct ProbeRun {
    int code = -1;
    std::string out;
};

ProbeRun RunProbe(const std::string& env, const std::string& args) {
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + env + " '" ENTRY_PROBE "' " + args + " 2>&1";
    ProbeRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) r.out += buf;
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Entry, MainRunsAsThreadOneOffTheProcessMainThreadAndItsResultIsTheExitCode) {
    struct Case {
        const char* name;
        const char* env;
        const char* args;
        int code;
    } cases[] = {
        {"headless by default", "", "return 7", 7},
        {"headless when asked", "DISPLAY=:99 OS2_DISPLAY=headless", "return 0", 0},
        {"headless, leaving through exit()", "", "exit 3", 3},
        {"the Qt display", "OS2_DISPLAY=qt QT_QPA_PLATFORM=offscreen", "return 5", 5},
        {"the Qt display, leaving through exit()", "OS2_DISPLAY=qt QT_QPA_PLATFORM=offscreen", "exit 4", 4},
    };
    for (const Case& c : cases) {
        ProbeRun r = RunProbe(c.env, c.args);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find("tid=1 process-main-thread=no\n"), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find("frame=made\n"), std::string::npos) << c.name << "\n" << r.out;
    }
}

TEST(Entry, AnUnknownDisplaySettingIsReportedAndTheDefaultTaken) {
    ProbeRun r = RunProbe("OS2_DISPLAY=fancy", "return 2");
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("OS2_DISPLAY=fancy is neither headless nor qt"), std::string::npos) << r.out;
}

}  // namespace
