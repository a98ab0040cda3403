// The process: the program's main as OS/2 thread 1 on a thread of its own,
// and the display, when there is one, on the process's main thread.
#include <pthread.h>

#include <QApplication>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display/display.h"
#include "kernel/threads.h"

namespace os2::display {
namespace {

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The program's main on its thread.
struct ProgramRun {
    int (*programMain)(int, char**, char**) = nullptr;
    int argc = 0;
    char** argv = nullptr;
    char** envp = nullptr;
    int result = 0;
    // Told when main has returned (the display ends then).
    std::function<void()> ended;
};

void* ProgramThread(void* p) {
    auto* run = static_cast<ProgramRun*>(p);
    run->result = run->programMain(run->argc, run->argv, run->envp);
    if (run->ended) run->ended();
    return nullptr;
}

// The first thread of the program gets the stack a process's first thread
// has on Linux.
size_t FirstThreadStack() {
    return (size_t(8) << 20) * os2::kernel::STACK_FACTOR;
}

bool StartProgram(ProgramRun& run, pthread_t* thread) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, FirstThreadStack());
    int rc = pthread_create(thread, &attr, ProgramThread, &run);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        std::fprintf(stderr, "os2: the program's first thread could not start: %s\n", std::strerror(rc));
    return rc == 0;
}

// The display while it runs, for a program thread that leaves through
// exit(): the display is taken down before the process's exit handlers
// and static objects go (BeforeExit), and the main thread stays out of
// their way.
struct Running {
    std::mutex mu;
    std::condition_variable cv;
    Display* display = nullptr;
    bool down = false;  // the display's widgets and the QApplication are gone
    pthread_t mainThread{};
};

Running& TheRunning() {
    static Running& r = *new Running;
    return r;
}

}  // namespace

void BeforeExit() {
    Running& r = TheRunning();
    std::unique_lock lk(r.mu);
    if (!r.display || pthread_equal(pthread_self(), r.mainThread)) return;
    r.display->Quit();
    // Generous: a display that does not come down within this leaves the
    // process to end as it is.
    r.cv.wait_for(lk, std::chrono::seconds(10), [&] { return r.down; });
}

namespace {

int RunWithQt(ProgramRun& run) {
    // Qt takes its own options out of the vector it gets: it gets a copy,
    // and the program its arguments as they came.
    std::vector<std::string> args(run.argv, run.argv + run.argc);
    std::vector<char*> qtArgv;
    for (std::string& a : args) qtArgv.push_back(a.data());
    qtArgv.push_back(nullptr);
    int qtArgc = run.argc;
    auto app = std::make_unique<QApplication>(qtArgc, qtArgv.data());
    QApplication::setQuitOnLastWindowClosed(false);
    auto display = std::make_unique<Display>();
    Running& r = TheRunning();
    {
        std::lock_guard lk(r.mu);
        r.display = display.get();
        r.mainThread = pthread_self();
    }
    Display* d = display.get();
    run.ended = [d] { d->Quit(); };
    pthread_t thread;
    if (!StartProgram(run, &thread)) return 1;
    QApplication::exec();
    {
        std::lock_guard lk(r.mu);
        r.display = nullptr;
    }
    display.reset();
    app.reset();
    {
        std::lock_guard lk(r.mu);
        r.down = true;
    }
    r.cv.notify_all();
    // When the program leaves through exit(), its thread never comes back
    // and the process ends there while this waits.
    pthread_join(thread, nullptr);
    return run.result;
}

}  // namespace

Mode ChosenMode() {
    if (const char* v = std::getenv("OS2_DISPLAY"); v && *v) {
        std::string m = v;
        if (m == "headless") return Mode::Headless;
        if (m == "qt") return Mode::Qt;
        std::fprintf(stderr, "os2: OS2_DISPLAY=%s is neither headless nor qt; it is not used\n", v);
    }
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY") ? Mode::Qt : Mode::Headless;
}

int RunProgram(int (*programMain)(int, char**, char**), int argc, char** argv, char** envp) {
    ProgramRun run;
    run.programMain = programMain;
    run.argc = argc;
    run.argv = argv;
    run.envp = envp;
    if (ChosenMode() == Mode::Qt) return RunWithQt(run);
    // Headless, main still runs on a thread of its own: nothing in the
    // program may depend on the process's main thread.
    pthread_t thread;
    if (!StartProgram(run, &thread)) return 1;
    pthread_join(thread, nullptr);
    return run.result;
}

}  // namespace os2::display
