// The flow verbs: the step's bound, names, the end of the program, a line
// on standard error, a file that appears.
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/paths.h"
#include "pm/testing/script_runner.h"

namespace os2::pm::script {

using os2::kernel::Latin1ToUtf8;

// --- flow
std::string Runner::Timeout(const std::vector<Arg>& a) {
    limit_ = a[0].bound;
    return {};
}

std::string Runner::Let(const std::vector<Arg>&) {
    return {};
}

std::string Runner::Exit(const std::vector<Arg>& a) {
    int code = a.empty() ? 0 : int(a[0].number);
    if (o_.exitNow) o_.exitNow(code);
    return {};
}

std::string Runner::Echo(const std::vector<Arg>& a) {
    if (o_.echo) o_.echo(Latin1ToUtf8(a[0].text));
    return {};
}

std::string Runner::WaitFile(const std::vector<Arg>& a) {
    std::string path = a[0].text;
    return Wait([&](std::string* why) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) return true;
        *why = "no file " + path;
        return false;
    });
}

}  // namespace os2::pm::script
