// The socket handles the program sees: slot number plus a generation, so
// that a handle, once closed, never names a socket again.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "tcpip/host_socket.h"

namespace os2tcpip {

class SocketTable {
  public:
    static constexpr int kSlotBits = 10;
    static constexpr uint32_t kSlots = 1u << kSlotBits;
    // Keeps handles positive: slot | generation << kSlotBits < 2^31.
    static constexpr uint32_t kLastGeneration = (1u << (31 - kSlotBits)) - 1;

    SocketTable() : slots_(kSlots) {}

    // The new handle (positive), or -1 when every slot is taken.
    int Insert(std::shared_ptr<HostSocket> socket);
    // The socket of a live handle, else null. The copy keeps the socket
    // open while the caller uses it, even if another thread closes the
    // handle meanwhile.
    std::shared_ptr<HostSocket> Find(int handle) const;
    // Ends the handle and gives back its socket (null for a dead handle).
    std::shared_ptr<HostSocket> Remove(int handle);

  private:
    struct Slot {
        uint32_t generation = 0;  // of the handle last given out; 0: never used
        std::shared_ptr<HostSocket> socket;
    };
    const Slot* Live(int handle) const;

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
};

}  // namespace os2tcpip
