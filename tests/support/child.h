// Test support: a program started as a process of its own, in a directory
// of the test, with its standard output and error in files there, waited
// for within a hang guard (after which it is killed, by its own process id).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/devices.h"

extern char** environ;

namespace rwtest {

struct ChildEnd {
    bool started = false;
    bool hung = false;  // still running at the end of the guard: killed
    int exitCode = -1;  // when it exited
    int signal = 0;     // when a signal ended it
    std::string out;    // its standard output
    std::string err;    // its standard error
};

inline std::string ReadWholeFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class Child {
  public:
    // env: variables set (a value) or removed (nullopt) in the child, the
    // rest as the test has them. Output goes to <dir>/<name>.out and .err.
    Child(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& dir,
          const std::map<std::string, std::optional<std::string>>& env, const std::string& name = "child")
        : outPath_(dir / (name + ".out")), errPath_(dir / (name + ".err")) {
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            size_t eq = kv.find('=');
            if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        for (const auto& [k, v] : env) {
            if (v)
                vars[k] = *v;
            else
                vars.erase(k);
        }
        std::vector<std::string> envStrings;
        for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (std::string& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : argStrings) argv.push_back(s.data());
        argv.push_back(nullptr);

        // Its input is /dev/null: a machine where that is no device is
        // named as the fault, and the program does not start.
        if (::testing::AssertionResult null = DevNullIsADevice(); !null) {
            ADD_FAILURE() << null.message();
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Its own process group, so that a kill reaches what it starts too.
        // It starts as from a shell: the signals the platform ignores in
        // this process have their default action there.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attr, 0);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        if (posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ > 0 && !ended_) Kill();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }

    // Waits for the end within the guard; a child still running then is
    // killed and reported as hung.
    ChildEnd Wait(std::chrono::seconds guard) {
        ChildEnd end;
        end.started = pid_ > 0;
        if (!end.started) return end;
        auto until = std::chrono::steady_clock::now() + guard;
        int status = status_;
        while (!ended_) {
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                ended_ = true;
                break;
            }
            if (std::chrono::steady_clock::now() >= until) {
                end.hung = true;
                status = Kill();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
        end.out = ReadWholeFile(outPath_);
        end.err = ReadWholeFile(errPath_);
        return end;
    }

    // Whether the child ends within the time; one still running then is
    // left running (Wait takes it up).
    bool EndsWithin(std::chrono::seconds within) {
        if (pid_ <= 0 || ended_) return true;
        auto until = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < until) {
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                ended_ = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Asks the child to end (SIGTERM), so that it can clean up after itself;
    // one still running after the guard is killed.
    void Terminate(std::chrono::seconds guard = std::chrono::seconds(10)) {
        if (pid_ <= 0 || ended_) return;
        ::kill(pid_, SIGTERM);
        auto until = std::chrono::steady_clock::now() + guard;
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Kill();
    }

    // Sends the child a signal of the test's choosing (the child alone, not
    // its group); false once it has ended.
    bool Signal(int sig) {
        if (pid_ <= 0 || ended_) return false;
        return ::kill(pid_, sig) == 0;
    }
    // What the child has written to standard error so far.
    std::string ErrSoFar() const { return ReadWholeFile(errPath_); }

  private:
    int Kill() {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }

    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;  // the end EndsWithin saw
    std::filesystem::path outPath_, errPath_;
};

// What a test prints when a child's end is not what it expected.
inline std::string Describe(const ChildEnd& e) {
    std::ostringstream s;
    s << (e.hung     ? "hung and was killed"
          : e.signal ? "ended by signal " + std::to_string(e.signal)
                     : "exited")
      << " with code " << e.exitCode << "\n--- stdout:\n"
      << e.out << "--- stderr:\n"
      << e.err;
    return s.str();
}

}  // namespace rwtest
