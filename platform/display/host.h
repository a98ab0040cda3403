// What a mirror may ask of the display that holds it: the other mirrors
// and their widgets, the window list as last read, and the two marks a
// mirror's change leaves for the display (a window to apply again, the
// keyboard's order to lay anew). The display (display.h) is the host;
// nothing else of it reaches a mirror.
#pragma once

#include "os2/pmwin.h"
#include "pm/pmstate.h"

class QWidget;

namespace os2::display {

class Mirror;

class MirrorHost {
  public:
    // The mirror of a window, the widget that shows one (nullptr: none).
    virtual Mirror* MirrorOf(HWND hwnd) const = 0;
    virtual QWidget* WidgetOf(HWND hwnd) const = 0;
    // A window as the window list last read has it (nullptr: not there).
    virtual const os2::pm::WindowInfo* Listed(HWND hwnd) const = 0;
    // A child of a window with this id in the window list last read.
    virtual const os2::pm::WindowInfo* ChildById(HWND parent, ULONG id) const = 0;
    // The widget of the control after this window in its parent's order
    // that takes the focus now (a static's mnemonic gives it the focus).
    virtual QWidget* NextFocusAfter(HWND hwnd) const = 0;
    // The desktop's height, for turning PM's upward y into Qt's downward y.
    virtual LONG DesktopCy() const = 0;
    // A window whose look depends on another window's state (a menu bar on
    // its submenus) is applied again when that one changes.
    virtual void MarkDirty(HWND hwnd) = 0;
    // A mirror's Tab stops changed: the keyboard's order is laid anew.
    virtual void TabOrderChanged() = 0;

  protected:
    ~MirrorHost() = default;
};

}  // namespace os2::display
