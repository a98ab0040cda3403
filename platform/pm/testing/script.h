// The scripted test driver: a script of input steps and waits, read from
// the file that OS2_PM_SCRIPT names when a program of the platform starts,
// run on a thread of its own through the test driver (pmtest.h). The
// verbs, the way windows are named and the exit codes are written down in
// README.md beside this file.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace os2::pm::script {

// The exit code of a run whose script failed: a step that timed out or
// whose check did not hold, a script that does not parse or cannot be
// read, and a program that ended before its script did.
inline constexpr int kScriptFailed = 97;
// What each step may take unless the script sets another bound (timeout):
// a hang guard, never a speed requirement.
inline constexpr std::chrono::seconds kDefaultStepLimit{30};

struct Script;
struct ScriptDeleter {
    void operator()(Script* s) const;
};
using ScriptPtr = std::unique_ptr<Script, ScriptDeleter>;

// Reads a script (UTF-8 text). nullptr with *error set ("line 3: ...")
// when a line does not parse: an unknown verb, a missing or extra
// argument, a name that is no window name, an alias used before its let.
ScriptPtr Parse(std::string_view text, std::string* error);
size_t StepCount(const Script& script);

// Runs the steps in order on the calling thread. The result is "" when
// every step was done, else the message of the step that failed
// ("line 7: wait-text ...: timed out after 30 s: ..."). `stop` is looked
// at while a step waits: once it is set, a wait that does not hold on its
// last look fails. `exitNow` is what the exit verb calls (by default
// _exit).
struct RunOptions {
    const std::atomic<bool>* stop = nullptr;
    std::function<void(int code)> exitNow;
    // Lines of the echo verb.
    std::function<void(const std::string& line)> echo;
};
std::string Run(const Script& script, const RunOptions& options);

}  // namespace os2::pm::script
