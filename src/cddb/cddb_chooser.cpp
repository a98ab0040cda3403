// The inexact-match chooser, dialog 206: the matches of a 21x reply in a
// list, the first selected. It has no cancel: every way out takes the
// selected line.
#include <cstring>

#include "cddb/cddbclient.h"
#include "common/uifuncs.h"
#include "os2/pmwin.h"
#include "resources/resource_ids.h"

namespace {

// Takes the selected line into the client and ends the chooser.
void CddbMatchDlgTake(HWND hwnd) {
    HWND list = WinWindowFromID(hwnd, IDC_CDDB_MATCHLIST);
    auto index = static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
    if (index != LIT_NONE && MatchDlgClient)
        WinSendMsg(list, LM_QUERYITEMTEXT,
                   MPFROM2SHORT(static_cast<USHORT>(index), static_cast<USHORT>(CDDB_MATCHLINE_SIZE)),
                   MPFROMP(MatchDlgClient->matchLine));
    // Ends this dialog's loop only: the quit goes with the dialog.
    WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
}

}  // namespace

MRESULT CddbMatchDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            const char* font = UiHasPreferredFont() ? UI_FONT_PREFERRED : UI_FONT_FALLBACK;
            WinSetPresParam(hwnd, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(font) + 1),
                            const_cast<char*>(font));
            UiCenterOnDesktop(hwnd);
            MatchDlgClient = static_cast<CddbClient*>(PVOIDFROMMP(mp2));
            HWND list = WinWindowFromID(hwnd, IDC_CDDB_MATCHLIST);
            char line[CDDB_MATCHLINE_SIZE];
            while (MatchDlgClient && CddbReadListLine(MatchDlgClient, line, sizeof line)) {
                line[std::strcspn(line, "\r\n")] = '\0';
                WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(line));
            }
            WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
            return MRFROMLONG(0);
        }
        case WM_COMMAND:
            CddbMatchDlgTake(hwnd);
            return MRFROMLONG(0);
        case WM_CONTROL:
            // A double click on a match (or Enter in the list) takes it, as
            // the user of a list expects.
            if (SHORT1FROMMP(mp1) == IDC_CDDB_MATCHLIST && SHORT2FROMMP(mp1) == LN_ENTER) {
                CddbMatchDlgTake(hwnd);
                return MRFROMLONG(0);
            }
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

void CddbChooseMatch(CddbClient* client) {
    if (CddbUser.chooseMatch) {
        CddbUser.chooseMatch(client);
        return;
    }
    WinDlgBox(HWND_DESKTOP, client->ownerWindow, CddbMatchDlgProc, 0, IDD_CDDB_MATCHES, client);
}
