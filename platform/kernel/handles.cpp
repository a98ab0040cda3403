#include "kernel/handles.h"

#include <unistd.h>

#include <mutex>
#include <vector>

namespace os2::kernel {
namespace {

// Far above what the program opens; the Linux descriptor limit is met
// first in practice.
constexpr size_t kMaxHandles = 32768;

struct HandleTable {
    std::mutex mu;
    std::vector<std::shared_ptr<OpenFile>> slots;

    HandleTable() {
        for (int fd = 0; fd < 3; ++fd) {
            auto f = std::make_shared<OpenFile>();
            f->fd = fd;
            f->ownsFd = false;
            slots.push_back(std::move(f));
        }
    }
};

HandleTable& Table() {
    static HandleTable t;
    return t;
}

}  // namespace

OpenFile::~OpenFile() {
    // close() is not retried after EINTR: the descriptor may already be
    // reused by another thread.
    if (fd >= 0 && ownsFd) ::close(fd);
}

HFILE HandleAdd(std::shared_ptr<OpenFile> file) {
    HandleTable& t = Table();
    std::lock_guard lk(t.mu);
    // The lowest free number, as the system hands them out; 0 is never
    // handed out again, so a caller's "no handle" stays distinct.
    for (size_t i = 1; i < t.slots.size(); ++i) {
        if (!t.slots[i]) {
            t.slots[i] = std::move(file);
            return static_cast<HFILE>(i);
        }
    }
    if (t.slots.size() >= kMaxHandles) return 0;
    t.slots.push_back(std::move(file));
    return static_cast<HFILE>(t.slots.size() - 1);
}

std::shared_ptr<OpenFile> HandleFind(HFILE h) {
    HandleTable& t = Table();
    std::lock_guard lk(t.mu);
    if (h >= t.slots.size()) return nullptr;
    return t.slots[h];
}

std::shared_ptr<OpenFile> HandleRemove(HFILE h) {
    HandleTable& t = Table();
    std::lock_guard lk(t.mu);
    if (h >= t.slots.size()) return nullptr;
    return std::move(t.slots[h]);
}

}  // namespace os2::kernel
