// The settings dialog (202): the notebook with the seven pages, the save
// protocol, the anchor layout that sizes the notebook with the dialog, and
// the dialog's place in "SettingsPos".
#include <algorithm>
#include <cstring>

#include "common/ini.h"
#include "common/uifuncs.h"
#include "resources/resource_ids.h"
#include "settings/settings_pages.h"

// Runs the settings dialog from WM_INITDLG to WM_DESTROY and holds the notebook helpers it is
// built with. At the start the procedure records the layout, loads the pages into SettingsPages,
// restores or centres the window and only then sets SettingsReady. Later size changes go through
// the anchor layout and then the button placement, and OK sends a save message to every page. The
// state is global, so it serves one settings dialog at a time. NotebookFitTabs and the subclass
// procedure work on a notebook window handed to them and use none of the dialog's page or layout
// state.
SettingsPage SettingsPages[SETTINGS_PAGE_COUNT] = {};
// 1 from the end of WM_INITDLG until WM_DESTROY. Page selections reported outside that time, such
// as while pages are being inserted, are ignored.
ULONG SettingsReady = 0;
SettingsLayout SettingsLayoutState = {};
// The procedure that NotebookSubclassWndProc passes messages on to; while it is null,
// WinDefWindowProc takes them.
PFNWP NotebookBaseWndProc = nullptr;

// The notebook takes every change of size; OK moves right with the width
// (Cancel is placed beside it afterwards).
const SettingsAnchor SettingsLayoutTable[SETTINGS_LAYOUT_ENTRIES] = {
    {.id = IDC_NOTEBOOK, .flags = ANCHOR_GROW_WIDTH | ANCHOR_GROW_HEIGHT},
    {.id = DID_OK, .flags = ANCHOR_MOVE_RIGHT},
};

namespace {

constexpr USHORT kMajorPageStyle = BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MAJOR;
constexpr USHORT kMinorPageStyle = BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MINOR;
static_assert(kMajorPageStyle == 0x0141 && kMinorPageStyle == 0x0181);

// The place of OK and Cancel: side by side under the notebook, centred on
// its width.
constexpr ULONG kButtonPlaceFlags = SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE;
static_assert(kButtonPlaceFlags == 0x8B);

struct PageDesc {
    ULONG dialogId;
    PFNWP proc;
    BOOL major;
    const char* tab;
    const char* status;  // none: the page keeps an empty status line
};

// The order must match the SETTINGS_PAGE_ indexes, because entry i fills SettingsPages[i]. It is
// also the order in the book, so a minor page has to follow its major page directly.
constexpr PageDesc kPages[SETTINGS_PAGE_COUNT] = {
    {IDD_PAGE_GENERAL, GeneralPageDlgProc, TRUE, "General", nullptr},
    {IDD_PAGE_ADVANCED, AdvancedPageDlgProc, TRUE, "Advanced", nullptr},
    {IDD_PAGE_FILES, FilesPageDlgProc, TRUE, "Files & Dirs", "Page 1 of 2"},
    {IDD_PAGE_FILES2, Files2PageDlgProc, FALSE, "", "Page 2 of 2"},
    {IDD_PAGE_MP3, Mp3PageDlgProc, TRUE, "MP3 Options", nullptr},
    {IDD_PAGE_CDDB, CddbPageDlgProc, TRUE, "CDDB", nullptr},
    {IDD_PAGE_ID3, Id3PageDlgProc, TRUE, "MP3 ID3 Tag", nullptr},
};

HWND NotebookAddPage(HWND dialog, ULONG notebookId, ULONG pageDlgId, PFNWP proc, const char* tabText,
                     ULONG* pageId, USHORT style) {
    // Checked first, so a call without a place for the id leaves the notebook unchanged.
    if (pageId == nullptr) return NULLHANDLE;
    HWND book = WinWindowFromID(dialog, notebookId);
    ULONG id = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, MPFROMLONG(0), MPFROM2SHORT(style, BKA_LAST)));
    WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(tabText));
    // The page's own WM_INITDLG runs inside this call, before the page id is stored and before the
    // caller has the window handle.
    HWND page = WinLoadDlg(dialog, NULLHANDLE, proc, NULLHANDLE, pageDlgId, nullptr);
    WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page));
    *pageId = id;
    return page;
}

// After a change of the dialog's size: OK and Cancel under the notebook.
void SettingsPlaceButtons(HWND dialog) {
    SWP book{};
    SWP ok{};
    WinQueryWindowPos(WinWindowFromID(dialog, IDC_NOTEBOOK), &book);
    WinQueryWindowPos(WinWindowFromID(dialog, DID_OK), &ok);
    // The left edge a single button would have if centred; each button then moves half a width and
    // 2 pixels away from it. With a notebook 400 wide and OK 80 wide, centre is 160, OK covers 118
    // to 198 and Cancel 202 to 282, which leaves 200 in the middle of the gap.
    LONG centre = (book.cx - ok.cx) / 2;
    WinSetWindowPos(WinWindowFromID(dialog, DID_OK), HWND_TOP, centre - ok.cx / 2 - 2, ok.y, ok.cx, ok.cy,
                    kButtonPlaceFlags);
    // Cancel takes its height, width and vertical place from OK, so the two stay aligned.
    WinSetWindowPos(WinWindowFromID(dialog, DID_CANCEL), HWND_TOP, centre + ok.cx / 2 + 2, ok.y, ok.cx, ok.cy,
                    kButtonPlaceFlags);
}

// The user turned away from a page. Leaving the second "Files & Dirs"
// page saves its rules at once, and the first page's samples follow them.
void SettingsPageSelected(const PAGESELECTNOTIFY* notify) {
    if (!SettingsReady || notify == nullptr) return;
    // ulPageIdCur is the page being left, not the one coming up.
    if (notify->ulPageIdCur != SettingsPages[SETTINGS_PAGE_FILES2].pageId) return;
    WinSendMsg(SettingsPages[SETTINGS_PAGE_FILES2].window, WM_SETTINGS_SAVE, nullptr, nullptr);
    HWND files = SettingsPages[SETTINGS_PAGE_FILES].window;
    // Imitates an edit in each pattern field, so the first page reacts as if the user had typed.
    // WinSendMsg returns only when the message is handled, so the save above is finished by now.
    WinSendMsg(files, WM_CONTROL, MPFROM2SHORT(IDC_FILES_FILEPATTERN, EN_CHANGE), nullptr);
    WinSendMsg(files, WM_CONTROL, MPFROM2SHORT(IDC_FILES_DIRPATTERN, EN_CHANGE), nullptr);
}

void SettingsSaveAllPages(HWND dialog) {
    // Each page opens the profile for itself; one that cannot be read
    // keeps nothing of what the user set, and the user learns so.
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) IniTellUnreadable(dialog);
    IniClose(hini);
    // Pages the user never opened get the message too, since all of them are loaded with the
    // dialog.
    for (const SettingsPage& page : SettingsPages)
        WinSendMsg(page.window, WM_SETTINGS_SAVE, nullptr, nullptr);
}

// The major tab size: the largest text box, with room around it.
void NotebookMeasureTab(HWND notebook, HPS hps, ULONG pageId, LONG* width, LONG* height) {
    char text[256] = "";
    BOOKTEXT query = {text, sizeof text};
    WinSendMsg(notebook, BKM_QUERYTABTEXT, MPFROMLONG(pageId), MPFROMP(&query));
    text[sizeof text - 1] = '\0';
    POINTL box[TXTBOX_COUNT] = {};
    // Width and height carry the maximum over all calls; a text that cannot be measured leaves
    // them as they are.
    if (!GpiQueryTextBox(hps, LONG(std::strlen(text)), text, TXTBOX_COUNT, box)) return;
    *width = std::max(*width, box[TXTBOX_TOPRIGHT].x - box[TXTBOX_BOTTOMLEFT].x);
    *height = std::max(*height, box[TXTBOX_TOPRIGHT].y - box[TXTBOX_BOTTOMLEFT].y);
}

// A page id from BKM_QUERYPAGEID, or 0 at the end of the book.
ULONG NotebookQueryPage(HWND notebook, ULONG from, USHORT order, USHORT style) {
    LONG id =
        LONG(LONGFROMMR(WinSendMsg(notebook, BKM_QUERYPAGEID, MPFROMLONG(from), MPFROM2SHORT(order, style))));
    // The error value is turned into 0, so that callers have a single end condition for their
    // loops.
    return id == BOOKERR_INVALID_PARAMETERS ? 0 : ULONG(id);
}

}  // namespace

HWND NotebookAddMajorPage(HWND dialog, ULONG notebookId, ULONG pageDlgId, PFNWP proc, const char* tabText,
                          ULONG* pageId) {
    return NotebookAddPage(dialog, notebookId, pageDlgId, proc, tabText, pageId, kMajorPageStyle);
}

HWND NotebookAddMinorPage(HWND dialog, ULONG notebookId, ULONG pageDlgId, PFNWP proc, const char* tabText,
                          ULONG* pageId) {
    return NotebookAddPage(dialog, notebookId, pageDlgId, proc, tabText, pageId, kMinorPageStyle);
}

HWND SettingsAddPages(HWND dialog) {
    HWND book = WinWindowFromID(dialog, IDC_NOTEBOOK);
    HWND last = NULLHANDLE;
    for (ULONG i = 0; i < SETTINGS_PAGE_COUNT; ++i) {
        const PageDesc& d = kPages[i];
        SettingsPage& page = SettingsPages[i];
        page.window =
            d.major ? NotebookAddMajorPage(dialog, IDC_NOTEBOOK, d.dialogId, d.proc, d.tab, &page.pageId)
                    : NotebookAddMinorPage(dialog, IDC_NOTEBOOK, d.dialogId, d.proc, d.tab, &page.pageId);
        if (d.status != nullptr)
            WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(page.pageId), MPFROMP(d.status));
        last = page.window;
    }
    return last;
}

// Works in three ways: a null table clears the state, a null newPos only records the starting
// positions, and otherwise the controls are moved or sized. Returns 1 if at least one control was
// set.
ULONG SettingsAnchorLayout(HWND dialog, const SettingsAnchor* table, ULONG count, const SWP* newPos,
                           SettingsLayout* state) {
    if (table == nullptr) {
        if (state != nullptr) {
            state->controlPos = std::vector<SWP>();
            state->captured = 0;
        }
        return 0;
    }
    if (state == nullptr) return 0;
    // Recorded once and kept. Each later layout starts from these values and not from the last
    // one, so repeated resizing adds up no error.
    if (!state->captured) {
        WinQueryWindowPos(dialog, &state->dialogPos);
        state->controlPos.assign(count, SWP{});
        for (ULONG i = 0; i < count; ++i) {
            HWND control = WinWindowFromID(dialog, table[i].id);
            if (control != NULLHANDLE) WinQueryWindowPos(control, &state->controlPos[i]);
        }
        state->captured = 1;
    }
    if (newPos == nullptr) return 0;

    // The change since the recording: a dialog recorded 400 wide and now 460 gives dx 60, so a
    // control that moves right goes from x 100 to 160 and one that grows goes from 380 wide to
    // 440.
    LONG dx = newPos->cx - state->dialogPos.cx;
    LONG dy = newPos->cy - state->dialogPos.cy;
    ULONG changed = 0;
    for (ULONG i = 0; i < count && i < state->controlPos.size(); ++i) {
        const SWP& was = state->controlPos[i];
        HWND control = WinWindowFromID(dialog, table[i].id);
        USHORT flags = table[i].flags;
        // A control that was missing at the recording has a zeroed entry, with no window handle,
        // and is left alone.
        if (control == NULLHANDLE || was.hwnd == NULLHANDLE || flags == 0) continue;
        LONG x = was.x, y = was.y, cx = was.cx, cy = was.cy;
        if (flags & ANCHOR_MOVE_RIGHT) x += dx;
        if (flags & ANCHOR_MOVE_UP) y += dy;
        if (flags & ANCHOR_GROW_WIDTH) cx += dx;
        if (flags & ANCHOR_GROW_HEIGHT) cy += dy;
        ULONG fl = 0;
        if (flags & (ANCHOR_MOVE_RIGHT | ANCHOR_MOVE_UP)) fl |= SWP_MOVE;
        if (flags & (ANCHOR_GROW_WIDTH | ANCHOR_GROW_HEIGHT)) fl |= SWP_SIZE;
        WinSetWindowPos(control, NULLHANDLE, x, y, cx, cy, fl);
        changed = 1;
    }
    return changed;
}

MRESULT SettingsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            MRESULT result = WinDefDlgProc(hwnd, msg, mp1, mp2);
            // Recorded before the saved position is restored, so that a restored size is laid out
            // as a change from the template's size.
            SettingsLayoutState = SettingsLayout{};
            SettingsAnchorLayout(hwnd, SettingsLayoutTable, SETTINGS_LAYOUT_ENTRIES, nullptr,
                                 &SettingsLayoutState);
            SettingsAddPages(hwnd);
            if (!IniRestoreWindowPos(hwnd, INI_FILE_NAME, APP_SETTINGSPOS, TRUE)) UiCenterOnDesktop(hwnd);
            SettingsReady = 1;
            return result;
        }
        case WM_WINDOWPOSCHANGED: {
            const SWP* now = static_cast<const SWP*>(PVOIDFROMMP(mp1));
            // A plain move has no SWP_SIZE and needs no new layout.
            if (now != nullptr && (now->fl & SWP_SIZE)) {
                SettingsAnchorLayout(hwnd, SettingsLayoutTable, SETTINGS_LAYOUT_ENTRIES, now,
                                     &SettingsLayoutState);
                // Has to follow the anchor layout, because it reads the notebook's new width.
                SettingsPlaceButtons(hwnd);
            }
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        }
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == IDC_NOTEBOOK && SHORT2FROMMP(mp1) == BKN_PAGESELECTED)
                SettingsPageSelected(static_cast<const PAGESELECTNOTIFY*>(PVOIDFROMMP(mp2)));
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        case WM_COMMAND:
            // Saved before the default procedure sees the command, since that dismisses the
            // dialog.
            if (SHORT1FROMMP(mp1) == DID_OK) SettingsSaveAllPages(hwnd);
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        case WM_DESTROY:
            // The position is read while the window still exists, ahead of the default handling.
            IniSaveWindowPos(hwnd, INI_FILE_NAME, APP_SETTINGSPOS);
            SettingsReady = 0;
            SettingsAnchorLayout(hwnd, nullptr, 0, nullptr, &SettingsLayoutState);
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

ULONG NotebookFitTabs(HWND notebook) {
    HPS hps = WinGetPS(notebook);
    LONG width = 0, height = 0;
    for (ULONG major = NotebookQueryPage(notebook, 0, BKA_FIRST, BKA_MAJOR); major != 0;) {
        // Fetched early because it also ends the inner loop. From "Files & Dirs" that loop
        // measures its second page and stops at "MP3 Options"; after the last major page it is 0
        // and the end of the book stops the loop.
        ULONG nextMajor = NotebookQueryPage(notebook, major, BKA_NEXT, BKA_MAJOR);
        NotebookMeasureTab(notebook, hps, major, &width, &height);
        for (ULONG minor = NotebookQueryPage(notebook, major, BKA_NEXT, 0); minor != 0 && minor != nextMajor;
             minor = NotebookQueryPage(notebook, minor, BKA_NEXT, 0)) {
            NotebookMeasureTab(notebook, hps, minor, &width, &height);
        }
        major = nextMajor;
    }
    WinReleasePS(hps);
    // Adds a third to the width and half to the height: a largest text of 90 by 16 gives tabs of
    // 120 by 24.
    WinSendMsg(notebook, BKM_SETDIMENSIONS, MPFROM2SHORT(USHORT(width * 4 / 3), USHORT(height * 3 / 2)),
               MPFROMSHORT(BKA_MAJORTAB));
    return 1;
}

MRESULT NotebookSubclassWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT result = NotebookBaseWndProc != nullptr ? NotebookBaseWndProc(hwnd, msg, mp1, mp2)
                                                    : WinDefWindowProc(hwnd, msg, mp1, mp2);
    // The base procedure has already handled WM_CREATE here, so the style bit is added to a window
    // that is set up, and the other style bits are kept.
    if (msg == WM_CREATE)
        WinSetWindowULong(hwnd, QWL_STYLE, WinQueryWindowULong(hwnd, QWL_STYLE) | BKS_TABBEDDIALOG);
    return result;
}
