// The start of the scripted driver in a program that links it: when the
// window manager starts and OS2_PM_SCRIPT names a script, the script is
// read and run on a thread of its own. The thread never becomes a PM
// thread (it makes no queue); it acts only through the test driver.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pm/pmstate.h"
#include "pm/testing/script.h"

namespace os2::pm::script {
namespace {

// Lives to the end of the process: the exit handler and the thread use it.
struct Running {
    ScriptPtr script;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::string failure;  // written by the thread before done
};
Running* g_running = nullptr;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "script: %s\n", what.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(kScriptFailed);
}

[[noreturn]] void ExitNow(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

// The program ends (main returned or exit was called) while the script
// may still run: its wait gets one last look, and a script that is not
// done makes the run fail.
void AtProgramEnd() {
    Running& r = *g_running;
    r.stop = true;
    if (r.thread.joinable()) r.thread.join();
    if (!r.failure.empty()) Fail(r.failure);
}

void RunThread() {
    Running& r = *g_running;
    RunOptions o;
    o.stop = &r.stop;
    o.exitNow = ExitNow;
    o.echo = [](const std::string& line) { std::fprintf(stderr, "script: %s\n", line.c_str()); };
    std::string failure = Run(*r.script, o);
    if (!failure.empty() && !r.stop) Fail(failure);
    r.failure = failure;
    r.done = true;
}

void Start(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) Fail(std::string("cannot read the script ") + path);
    std::ostringstream text;
    text << f.rdbuf();
    std::string error;
    ScriptPtr script = Parse(text.str(), &error);
    if (!script) Fail(std::string(path) + ": " + error);
    g_running = new Running;
    g_running->script = std::move(script);
    std::atexit(AtProgramEnd);
    g_running->thread = std::thread(RunThread);
}

[[maybe_unused]] const bool g_registered = (SetScriptDriver(&Start), true);

}  // namespace
}  // namespace os2::pm::script
