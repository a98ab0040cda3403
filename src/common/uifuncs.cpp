/*
 * Thin helpers over the window and font calls; both centring functions share UiCenterIn and differ
 * only in the reference window.
 */
#include "common/uifuncs.h"

#include "os2/pmwin.h"

void UiSetHiddenStyle(HWND hwnd, BOOL hide) {
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    style = hide ? (style & ~static_cast<ULONG>(WS_VISIBLE)) : (style | WS_VISIBLE);
    WinSetWindowULong(hwnd, QWL_STYLE, style);
}

LONG UiHasPreferredFont() {
    HPS hps = WinGetPS(HWND_DESKTOP);
    LONG wanted = 0;  // no metrics: the result is the number of matches
    LONG count = GpiQueryFonts(hps, QF_PUBLIC, UI_PREFERRED_FACE, &wanted, sizeof(FONTMETRICS), nullptr);
    WinReleasePS(hps);
    // A negative count reports an error and is returned as no match.
    return count > 0 ? count : 0;
}

namespace {

BOOL UiCenterIn(HWND hwnd, HWND reference) {
    RECTL own{};
    RECTL ref{};
    WinQueryWindowRect(hwnd, &own);
    WinQueryWindowRect(reference, &ref);
    // Half the spare width: 640 against 240 gives 200. A window larger than its reference gets a
    // negative position.
    LONG x = ((ref.xRight - ref.xLeft) - (own.xRight - own.xLeft)) / 2;
    LONG y = ((ref.yTop - ref.yBottom) - (own.yTop - own.yBottom)) / 2;
    // SWP_MOVE alone makes the call ignore the zero size.
    return WinSetWindowPos(hwnd, NULLHANDLE, x, y, 0, 0, SWP_MOVE);
}

}  // namespace

BOOL UiCenterOnDesktop(HWND hwnd) {
    return UiCenterIn(hwnd, HWND_DESKTOP);
}

BOOL UiCenterOnParent(HWND hwnd) {
    return UiCenterIn(hwnd, WinQueryWindow(hwnd, QW_PARENT));
}
