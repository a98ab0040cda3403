#include "kernel/diag.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

namespace os2::diag {
namespace {

std::atomic<Sink> g_sink{nullptr};

void Emit(std::string line) {
    if (Sink sink = g_sink.load()) {
        sink(line);
        return;
    }
    line += '\n';
    // One write per line; a short write to a terminal or pipe is finished,
    // an error is dropped: diagnostics must never fail the caller.
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

std::string Head(std::string_view where, std::string_view what, std::string_view path) {
    std::string line;
    line.append(where).append(": ").append(what);
    if (!path.empty()) line.append(" (").append(path).append(")");
    return line;
}

}  // namespace

void HostError(std::string_view where, std::string_view what, std::string_view path, int err) {
    std::string line = Head(where, what, path);
    if (err != 0) {
        char buf[256];
        // The GNU strerror_r returns its text, which need not be buf.
        line.append(": ").append(::strerror_r(err, buf, sizeof buf));
    }
    Emit(std::move(line));
}

void Problem(std::string_view where, std::string_view what, std::string_view path) {
    Emit(Head(where, what, path));
}

void SetSinkForTests(Sink sink) {
    g_sink.store(sink);
}

}  // namespace os2::diag
