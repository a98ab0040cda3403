/*
 * Hands out integer handles for shared sockets and finds or removes the socket behind one. Each
 * public method takes the mutex, and a handle is matched by both slot and generation.
 */
#include "tcpip/socket_table.h"

namespace os2tcpip {

int SocketTable::Insert(std::shared_ptr<HostSocket> socket) {
    std::lock_guard lock(mutex_);
    for (uint32_t index = 0; index < kSlots; ++index) {
        Slot& slot = slots_[index];
        // A slot whose generations are used up is retired rather than
        // wrapped, which would hand out an old number again.
        if (slot.socket || slot.generation == kLastGeneration) continue;
        ++slot.generation;
        slot.socket = std::move(socket);
        // The first handle from slot 0 is 1 << 10 | 0 = 1024; the second from slot 3 is 2 << 10 |
        // 3 = 2051.
        return static_cast<int>(slot.generation << kSlotBits | index);
    }
    return -1;
}

// The caller must hold the mutex, also while it uses the returned pointer.
const SocketTable::Slot* SocketTable::Live(int handle) const {
    if (handle <= 0) return nullptr;
    uint32_t value = static_cast<uint32_t>(handle);
    const Slot& slot = slots_[value & (kSlots - 1)];
    if (!slot.socket || slot.generation != value >> kSlotBits) return nullptr;
    return &slot;
}

std::shared_ptr<HostSocket> SocketTable::Find(int handle) const {
    std::lock_guard lock(mutex_);
    const Slot* slot = Live(handle);
    return slot ? slot->socket : nullptr;
}

std::shared_ptr<HostSocket> SocketTable::Remove(int handle) {
    std::lock_guard lock(mutex_);
    if (!Live(handle)) return nullptr;
    // Moving out empties the slot but keeps its generation, so the next Insert there gives a
    // different handle.
    return std::move(slots_[static_cast<uint32_t>(handle) & (kSlots - 1)].socket);
}

}  // namespace os2tcpip
