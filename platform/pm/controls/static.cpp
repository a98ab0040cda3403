// Statics (WC_STATIC): texts, group boxes, bitmaps and icons. Clicks go
// through them to what lies below.
#include <cstdlib>
#include <string>

#include "os2/pmres.h"
#include "pm/controls/control.h"

namespace os2::pm {
namespace {

// Keeps a static's picture handle in its window state and answers the messages that load, set,
// query and free it. Creation may load a bitmap or icon named by the window text, and destruction
// deletes just that one. The procedure copies what it needs under the lock, calls the resource
// functions without it and returns to the state through WithState.
struct StaticState final : ControlState {
    ULONG handle = 0;      // bitmap or icon of SS_BITMAP / SS_ICON
    ULONG loaded = 0;      // what the control loaded itself (the "#id" of its text): deleted with it
    ULONG loadedKind = 0;  // SS_BITMAP or SS_ICON: what `loaded` is

    Handled Click(Window&, POINTL) override { return Handled::PassOn; }
    ULONG DialogCode(const Window&) const override { return kDlgStatic; }
    ControlSnapshot Snapshot(const Window& w) const override {
        StaticSnapshot s;
        s.kind = w.style & 0x000F;
        s.align = w.style & (DT_CENTER | DT_RIGHT);
        s.disabledLook = (w.style & WS_DISABLED) != 0;
        s.handle = handle;
        return s;
    }
};

MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            HMODULE hmod = 0;
            // These are copies taken under the lock, since the loading and sizing calls below must
            // run after it is released.
            ULONG style = 0;
            std::string text;
            {
                std::lock_guard lk(TheCore().mu);
                Window* w = LockedFind(hwnd);
                if (!w) return nullptr;
                style = w->style;
                text = w->text;
                // The resource is looked up in the parent's module, so a dialog must have its
                // module stored before its controls are created.
                if (Window* p = LockedFind(w->parent)) hmod = p->module;
            }
            ULONG kind = style & 0x000F;
            // The text "#12" loads resource 12; a lone "#" or any other text is left as plain
            // text.
            if ((kind == SS_BITMAP || kind == SS_ICON) && text.size() > 1 && text[0] == '#') {
                ULONG id = ULONG(std::strtoul(text.c_str() + 1, nullptr, 10));
                ULONG handle = kind == SS_BITMAP ? GpiLoadBitmap(0, hmod, id, 0, 0)
                                                 : WinLoadPointer(HWND_DESKTOP, hmod, id);
                LONG cx = 0, cy = 0;
                if (kind == SS_BITMAP && handle) {
                    BITMAPINFOHEADER2 hdr{};
                    // The query reads the structure's length from cbFix, so it has to be set
                    // beforehand.
                    hdr.cbFix = 16;
                    if (GpiQueryBitmapInfoHeader(handle, &hdr)) {
                        cx = LONG(hdr.cx);
                        cy = LONG(hdr.cy);
                    }
                }
                WithState<StaticState>(hwnd, [&](StaticState& s, Window&) {
                    s.handle = handle;
                    s.loaded = handle;
                    s.loadedKind = kind;
                });
                // An icon leaves cx at 0, so SS_AUTOSIZE resizes for bitmaps only. SWP_SIZE makes
                // the call ignore the zero position.
                if ((style & SS_AUTOSIZE) && cx > 0) WinSetWindowPos(hwnd, 0, 0, 0, cx, cy, SWP_SIZE);
            }
            return nullptr;
        }
        case SM_SETHANDLE:
            return WithState<StaticState>(hwnd, [&](StaticState& s, Window& w) {
                // `loaded` stays as it is, so a picture the control loaded is still deleted at
                // destruction after the program has replaced it.
                s.handle = LONGFROMMP(mp1);
                LockedNotify(w.handle, ChangeKind::ControlState);
                return MRFROMLONG(TRUE);
            });
        case WM_DESTROY: {
            // A picture the program set (SM_SETHANDLE) stays the program's.
            ULONG loaded = 0;
            ULONG kind = 0;
            WithState<StaticState>(hwnd, [&](StaticState& s, Window&) {
                loaded = s.loaded;
                kind = s.loadedKind;
                // Ownership moves to the local copy, so a second WM_DESTROY would find nothing to
                // delete. The shown handle is cleared only if it is the loaded one.
                s.loaded = 0;
                if (s.handle == loaded) s.handle = 0;
            });
            if (loaded && kind == SS_BITMAP) GpiDeleteBitmap(loaded);
            if (loaded && kind == SS_ICON) WinDestroyPointer(loaded);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        case SM_QUERYHANDLE:
            return WithState<StaticState>(hwnd, [](StaticState& s, Window&) { return MRFROMLONG(s.handle); });
        case WM_BUTTON1DOWN:
        case WM_BUTTON1UP:
        case WM_BUTTON1DBLCLK:
        case WM_BUTTON2DOWN:
        case WM_BUTTON2UP: {
            // Mouse messages the program gives a static go to what lies
            // under it, as the user's clicks do.
            HWND parent = WinQueryWindow(hwnd, QW_PARENT);
            // A static directly on the desktop has no window to pass the click to, and the message
            // ends here.
            if (parent && parent != HWND_DESKTOP) return Notify(parent, msg, mp1, mp2);
            return nullptr;
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void RegisterStaticClass() {
    RegisterControlClass<StaticState>(WC_STATIC, StaticProc);
}

}  // namespace os2::pm
