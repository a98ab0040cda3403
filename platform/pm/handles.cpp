/*
 * Makes window handles by pairing a slot, fresh or recycled, with a generation that moves on at
 * every allocation; Free only queues the slot, whose generation stays put until Allocate takes it
 * again.
 */
#include "pm/handles.h"

namespace os2::pm {

HWND HandleSlots::Allocate() {
    size_t slot;
    if (freed_.size() >= kReuseAfter || (gens_.size() >= kSlotCount && !freed_.empty())) {
        slot = freed_.front();
        freed_.pop_front();
    } else if (gens_.size() < kSlotCount) {
        slot = gens_.size();
        gens_.push_back(0);
    } else {
        return 0;
    }
    uint16_t gen = static_cast<uint16_t>(gens_[slot] + 1);
    if (gen == 0) gen = 1;
    gens_[slot] = gen;
    return static_cast<HWND>(slot | (uint32_t(gen) << 16));
}

void HandleSlots::Free(HWND hwnd) {
    size_t slot = SlotOf(hwnd);
    if (slot < kFirstSlot || slot >= gens_.size()) return;
    freed_.push_back(static_cast<uint16_t>(slot));
}

}  // namespace os2::pm
