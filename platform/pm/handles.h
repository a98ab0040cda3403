// Window handles: a slot of the window table and a generation count, so
// that a handle kept after its window has gone never names another one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "os2/types.h"

namespace os2::pm {

// Handles are slot | generation << 16; slots below kFirstSlot are the
// desktop's and the object window's, whose handles are the bare numbers.
//
// A freed slot waits in a queue until kReuseAfter others have been freed
// after it (the least recently freed is taken first), and its generation
// moves once per reuse and is never 0. A stale handle therefore comes back
// only after 65,535 reuses of its slot, that is after more than 67 million
// windows have been made since it went.
class HandleSlots {
  public:
    static constexpr size_t kFirstSlot = 8;
    static constexpr size_t kSlotCount = 0x10000;
    static constexpr size_t kReuseAfter = 1024;

    // A new handle (0 when every slot is taken).
    HWND Allocate();
    // Gives the handle's slot back.
    void Free(HWND hwnd);

    static size_t SlotOf(HWND hwnd) { return hwnd & 0xFFFF; }

  private:
    std::vector<uint16_t> gens_ = std::vector<uint16_t>(kFirstSlot, 0);  // last generation given per slot
    std::deque<uint16_t> freed_;                                         // freed slots, oldest first
};

}  // namespace os2::pm
