// The hook for a display: an observer hears of every change to the window
// tree, off the PM threads' paths. The core only queues each change and
// returns; a delivery thread of the platform hands batches to the
// observer, which reads what it needs through the ordinary API (or the
// window-tree dump). With no observer attached nothing is queued.
#pragma once

#include <span>

#include "os2/pmwin.h"

namespace os2::pm {

enum class ChangeKind {
    Created,
    Destroyed,
    Moved,  // position, size, z-order or min/max state
    Shown,
    Hidden,
    Style,  // style word, enabled state included
    Text,
    PresParam,
    ControlState,
    Painted,
    Focus,  // the window took the focus (WinQueryFocus tells which holds it)
};

struct WindowChange {
    ChangeKind kind;
    HWND hwnd;
};

class WindowObserver {
  public:
    virtual ~WindowObserver() = default;
    // Called on the platform's delivery thread, in the order of the changes.
    virtual void OnWindowChanges(std::span<const WindowChange> changes) = 0;
};

// Attaches the observer (nullptr detaches; the call returns once no
// delivery to the old observer is under way).
void SetWindowObserver(WindowObserver* observer);

// For the core: queue one change (cheap and non-blocking).
void ObserverQueueChange(const WindowChange& change);

}  // namespace os2::pm
