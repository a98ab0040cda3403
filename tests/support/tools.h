// Test support: the host's own tools (sox, mpg123, python3 with mutagen)
// run on what a test wrote, and the bytes of a file.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rwtest {

struct ToolResult {
    int status = -1;  // the exit code; -1 when it did not run or did not exit
    std::string output;
};

// Runs a command line of the shell, standard output and error together.
inline ToolResult RunTool(const std::string& command) {
    ToolResult r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int rc = ::pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

// A path as one word of a shell command line, whatever it holds.
inline std::string Quoted(const std::filesystem::path& p) {
    std::string s = "'";
    for (char c : p.string()) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The interpreter that has mutagen (Debian's own python3 has it; another
// one first in PATH may not), or "" when none has.
inline std::string PythonWithMutagen() {
    for (const char* candidate : {"/usr/bin/python3", "python3"})
        if (RunTool(std::string(candidate) + " -c 'import mutagen'").status == 0) return candidate;
    return "";
}

}  // namespace rwtest
