// The status line ("WC_STATUS"): a one-line text with its colours, set by
// the program on its own thread or posted from a worker as
// WM_SETWINDOWPARAMS. The text is copied while the message is handled, so
// the sender may free its record as soon as the procedure has returned.
#include <cstring>
#include <string_view>

#include "os2/pmstdctl.h"
#include "panelkit/classes.h"
#include "panelkit/panelkit.h"
#include "pm/controls/control.h"
#include "pm/paint.h"

namespace os2::panelkit {
namespace {

using namespace os2::pm;

// Without colours of its own or of its parents the line is drawn as a
// dialog's text.
constexpr ULONG kDefaultForeground = 0x000000;
constexpr ULONG kDefaultBackground = 0xCCCCCC;

ULONG LockedColour(const Window& w, ULONG rgbId, ULONG indexId, ULONG fallback) {
    ULONG rgb = 0;
    ULONG found = 0;
    if (LockedQueryPresParam(&w, rgbId, indexId, &found, sizeof rgb, &rgb, QPF_ID2COLORINDEX) != sizeof rgb)
        return fallback;
    return rgb & 0x00FFFFFF;
}

struct StatusState final : ControlState {
    ULONG DialogCode(const Window&) const override { return kDlgStatic; }
    ControlSnapshot Snapshot(const Window& w) const override {
        StatusSnapshot s;
        s.foreground = LockedColour(w, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, kDefaultForeground);
        s.background = LockedColour(w, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, kDefaultBackground);
        s.sizeGrip = (w.style & STS_SIZEGRIP) != 0;
        return s;
    }
};

MRESULT StatusProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_SETWINDOWPARAMS: {
            auto* wp = static_cast<PWNDPARAMS>(mp1);
            if (!wp || !(wp->fsStatus & WPM_TEXT)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            // At most the length the record gives: a sender's text need not
            // end within it.
            std::string_view text;
            if (wp->pszText) text = std::string_view(wp->pszText, strnlen(wp->pszText, wp->cchText));
            return MRFROMLONG(
                WithState<StatusState>(hwnd, [&](StatusState&, Window& w) { LockedStoreText(w, text); }));
        }
        case WM_PRESPARAMCHANGED:
            // The colours of the state copy follow the parameters.
            WithState<StatusState>(
                hwnd, [](StatusState&, Window& w) { LockedNotify(w.handle, ChangeKind::ControlState); });
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void RegisterStatusClass() {
    RegisterControlClass<StatusState>(WC_STATUS, StatusProc);
}

}  // namespace os2::panelkit
