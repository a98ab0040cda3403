// The year list of the year spin button and dialog 207.
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/uifuncs.h"
#include "os2/dosproc.h"
#include "os2/pmres.h"
#include "resources/resource_ids.h"

namespace {

// Returns a malloc copy with its terminating null, or null when memory runs out. UiFreeYearList
// releases each entry with std::free, so an entry must come from here and not be a literal.
char* YearCopy(const char* text) {
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

// The static's size beside the picture: as wide as the picture from its
// own x on, one line high.
void AboutSizeLine(HWND dialog, ULONG id, LONG pictureWidth) {
    HWND line = WinWindowFromID(dialog, id);
    SWP swp = {};
    WinQueryWindowPos(line, &swp);
    // SWP_SIZE alone applies the size, so the zeros passed for the position move nothing. A line
    // at x 10 beside a picture 200 wide becomes 190 wide.
    WinSetWindowPos(line, 0, 0, 0, pictureWidth - swp.x, 16, SWP_SIZE);
}

}  // namespace

YearList UiCreateYearList(HWND spinButton) {
    DATETIME now = {};
    DosGetDateTime(&now);
    // In 2024 this gives 124: slot 0 holds "None", slots 1 to 124 hold "1901" to "2024", and slot
    // 125 stays null.
    LONG years = LONG(now.year) - 1900;
    // A clock set before 1900 leaves only "None", and the size passed to calloc can't wrap.
    if (years < 0) years = 0;
    // One entry for "None", one per year, and the null that ends the list.
    auto* list = static_cast<char**>(std::calloc(size_t(years) + 2, sizeof(char*)));
    if (list == nullptr) return nullptr;
    list[0] = YearCopy(YEAR_NONE_TEXT);
    bool ok = list[0] != nullptr;
    for (LONG i = 0; ok && i < years; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%4d", int(i + YEAR_LIST_FIRST));
        list[i + 1] = YearCopy(text);
        ok = list[i + 1] != nullptr;
    }
    // calloc cleared the array, so the slot that failed is null and ends the freeing walk right
    // after the last good entry.
    if (!ok) {
        UiFreeYearList(list);
        return nullptr;
    }
    // The count takes in "None" but not the closing null.
    WinSendMsg(spinButton, SPBM_SETARRAY, MPFROMP(list), MPFROMLONG(ULONG(years + 1)));
    return list;
}

void UiFreeYearList(YearList list) {
    if (list == nullptr) return;
    for (char** entry = list; *entry != nullptr; ++entry) std::free(*entry);
    std::free(list);
}

MRESULT UiAboutDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            HBITMAP picture =
                LONGFROMMR(WinSendDlgItemMsg(hwnd, IDC_ABOUT_PICTURE, SM_QUERYHANDLE, nullptr, nullptr));
            BITMAPINFOHEADER2 header = {};
            // The size must be set before the query: it tells GPI how much of the header to fill,
            // here up to the bit count, which includes cx and cy.
            header.cbFix = 16;
            GpiQueryBitmapInfoHeader(picture, &header);
            const LONG cx = LONG(header.cx), cy = LONG(header.cy);
            WinSetWindowPos(hwnd, 0, 0, 0, cx + 20, cy + 60, SWP_SIZE);
            AboutSizeLine(hwnd, IDC_ABOUT_LINE2, cx);
            AboutSizeLine(hwnd, IDC_ABOUT_LINE1, cx);
            // Centring comes after the resize, so that it works with the final size.
            UiCenterOnParent(hwnd);
            return MRFROMLONG(FALSE);
        }
        case WM_BUTTON1DOWN:
            WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
