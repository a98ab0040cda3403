#include "cddb/cddblookup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ini.h"
#include "common/settings_access.h"
#include "common/status.h"
#include "common/uifuncs.h"
#include "os2/dosproc.h"
#include "os2/runtime.h"
#include "resources/resource_ids.h"

ULONG CurrentDiscId = 0;
LookupThreadArgs LookupArgs = {};

namespace {

// The texts behind "http://" and ":port": a host of 255 characters and the
// largest port still fit.
constexpr ULONG kUrlSize = 7 + 255 + 1 + 11 + 1;

char* LookupDupText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// The text a result message carries (mp2 for a track title, else mp1).
char* LookupMessageText(ULONG msg, MPARAM mp1, MPARAM mp2) {
    return static_cast<char*>(msg == WM_CDDB_TRACKTITLE ? mp2 : mp1);
}

bool LookupIsResult(ULONG msg) {
    return msg == WM_CDDB_TRACKTITLE || msg == WM_CDDB_ARTIST || msg == WM_CDDB_DISCTITLE ||
           msg == WM_CDDB_CATEGORY;
}

void LookupPostStatus(HWND dialog, CddbClient* client, const char* text, ULONG rgb) {
    if (CddbIsCancelled(client)) return;
    WinPostMsg(dialog, WM_CDDB_STATUS, MPFROMP(text), MPFROMLONG(rgb));
}

// Posts a heap copy of text; the copy is freed here when the post fails.
void LookupPostText(HWND dialog, CddbClient* client, ULONG msg, ULONG index, const char* text) {
    if (CddbIsCancelled(client)) return;
    char* copy = LookupDupText(text);
    if (copy == nullptr) return;
    BOOL posted = msg == WM_CDDB_TRACKTITLE ? WinPostMsg(dialog, msg, MPFROMLONG(index), MPFROMP(copy))
                                            : WinPostMsg(dialog, msg, MPFROMP(copy), nullptr);
    if (!posted) std::free(copy);
}

void LookupPostEntry(HWND dialog, CddbClient* client) {
    ULONG tracks = client->trackCount < CDDB_MAX_TRACKS ? client->trackCount : CDDB_MAX_TRACKS;
    for (ULONG i = 0; i < tracks; ++i)
        if (client->tracks[i].title)
            LookupPostText(dialog, client, WM_CDDB_TRACKTITLE, i, client->tracks[i].title);
    if (client->artist) LookupPostText(dialog, client, WM_CDDB_ARTIST, 0, client->artist);
    if (client->discTitle) LookupPostText(dialog, client, WM_CDDB_DISCTITLE, 0, client->discTitle);
}

// The titles of another disc than the track list's would rename its
// tracks; without a disc (no disc information) there is nothing to ask for.
bool LookupDiscChanged(CddbClient* client) {
    if (client->trackCount != 0 && client->localDiscId == CurrentDiscId) return false;
    if (!CddbIsCancelled(client)) StatusReportError("%s", CDDB_DISC_CHANGED_TEXT);
    return true;
}

void LookupNotFound(CddbClient* client) {
    if (CddbIsCancelled(client)) return;
    if (CddbUser.notFound) {
        CddbUser.notFound();
        return;
    }
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, CDDB_NOT_FOUND_TEXT, CDDB_NOT_FOUND_CAPTION, 1000,
                  MB_OK | MB_INFORMATION | MB_MOVEABLE);
}

// Cache, then (on a miss) connection, greeting, hello, query and read, then
// the posts. Every step looks at the cancel first.
void LookupRun(HWND dialog, CddbClient* client, const CddbLookupSettings* s) {
    CddbMatch match;
    std::memset(&match, 0, sizeof match);
    LookupPostStatus(dialog, client, CDDB_STATUS_CONNECTING, CDDB_COLOR_CONNECTING);
    if (CddbIsCancelled(client)) return;

    LONG cached = CddbLookupCache(client, s->drive, &match);
    if (CddbIsCancelled(client) || LookupDiscChanged(client)) return;
    if (cached == 1) {
        LookupPostText(dialog, client, WM_CDDB_CATEGORY, 0, match.category);
        LookupPostEntry(dialog, client);
        return;
    }

    if (s->useHttp == 0) {
        // The socket and resolver texts on the status line say why.
        if (!SockConnect(client, s->server, s->port)) return;
    } else {
        char serverUrl[kUrlSize];
        char proxyUrl[kUrlSize];
        std::snprintf(serverUrl, sizeof serverUrl, "http://%s", s->httpServer);
        std::snprintf(proxyUrl, sizeof proxyUrl, "http://%s:%d", s->proxyServer,
                      static_cast<int>(s->proxyPort));
        // A failed connection has said why; the steps that follow would
        // only claim progress on it.
        if (!CddbOpenHttp(client, serverUrl, s->useProxy ? proxyUrl : nullptr, s->httpDir)) return;
    }
    LookupPostStatus(dialog, client, CDDB_STATUS_CONNECTED, CDDB_COLOR_CONNECTED);
    CddbReadBanner(client);
    LookupPostStatus(dialog, client, CDDB_STATUS_LOGGEDIN, CDDB_COLOR_LOGGEDIN);
    CddbHello(client, s->userName, s->hostName);
    LookupPostStatus(dialog, client, CDDB_STATUS_QUERYING, CDDB_COLOR_QUERYING);
    if (CddbIsCancelled(client)) return;

    LONG found = CddbQuery(client, s->drive, &match);
    if (CddbIsCancelled(client)) return;
    if (found == -1) {
        LookupNotFound(client);
        return;
    }
    // A failed query has nothing to read: a read of an empty category and
    // disc id 0 could only fetch (and cache) a wrong entry.
    if (found != 1 || LookupDiscChanged(client)) return;
    LookupPostText(dialog, client, WM_CDDB_CATEGORY, 0, match.category);
    CddbReadEntry(client, match.category, match.discId);
    LookupPostEntry(dialog, client);
}

}  // namespace

LONG CddbReadLookupSettings(CddbLookupSettings* s) {
    std::memset(s, 0, sizeof *s);
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return 0;
    SettingReadText(hini, SK_CDDB_SERVER, s->server);
    // A port outside what TCP can name gives the default.
    s->port = SettingNumber(hini, SK_CDDB_PORT);
    SettingReadText(hini, SK_GENERAL_USERNAME, s->userName);
    SettingReadText(hini, SK_GENERAL_HOSTNAME, s->hostName);
    s->useProxy = SettingNumber(hini, SK_CDDB_USEPROXY);
    s->useHttp = SettingNumber(hini, SK_CDDB_USEHTTP);
    if (s->useProxy) {
        SettingReadText(hini, SK_CDDB_PROXYSERVER, s->proxyServer);
        s->proxyPort = SettingNumber(hini, SK_CDDB_PROXYPORT);
    }
    if (s->useHttp) {
        SettingReadText(hini, SK_CDDB_HTTPSERVER, s->httpServer);
        SettingReadText(hini, SK_CDDB_HTTPDIR, s->httpDir);
    }
    s->drive = static_cast<ULONG>(SettingNumber(hini, SK_GENERAL_CDROM));
    IniClose(hini);
    return 1;
}

void CddbLookupThread(void* arg) {
    auto* start = static_cast<const LookupThreadStart*>(arg);
    HWND dialog = start->lookupDialog;
    CddbClient* client = start->cddbClient;
    const CddbLookupSettings* given = start->settings;
    // The chooser and the "not found" box run on this thread.
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    CddbLookupSettings settings;
    if (given) settings = *given;
    if (client && (given || CddbReadLookupSettings(&settings))) LookupRun(dialog, client, &settings);
    // Always the last thing the thread posts: every result is queued
    // before the dialog closes.
    WinPostMsg(dialog, WM_CLOSE, nullptr, nullptr);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

MRESULT CddbLookupDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            UiCenterOnParent(hwnd);
            // LookupArgs is the one running lookup's: a second dialog while
            // it runs leaves it alone and ends without looking anything up.
            if (LookupArgs.start.lookupDialog != 0 && WinIsWindow(0, LookupArgs.start.lookupDialog)) {
                WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
                return MRFROMLONG(0);
            }
            CddbClient* client = CddbNew();
            if (client) client->ownerWindow = WinQueryWindow(hwnd, QW_PARENT);
            LookupArgs.start.cddbClient = client;
            LookupArgs.start.lookupDialog = hwnd;
            LookupArgs.start.settings = nullptr;
            LookupArgs.resultWindow = HWNDFROMMP(mp2);
            int tid = _beginthread(CddbLookupThread, nullptr, CDDB_LOOKUP_STACK, &LookupArgs.start);
            LookupArgs.threadId = tid > 0 ? static_cast<TID>(tid) : 0;
            // Without a thread nothing would ever close the dialog.
            if (tid <= 0) WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            return MRFROMLONG(0);
        }
        case WM_CDDB_STATUS: {
            ULONG rgb = LONGFROMMP(mp2);
            WinSetPresParam(hwnd, PP_FOREGROUNDCOLOR, sizeof rgb, &rgb);
            WinSetDlgItemText(hwnd, IDC_CDDB_STATUS, static_cast<PCSZ>(PVOIDFROMMP(mp1)));
            return nullptr;
        }
        case WM_CDDB_TRACKTITLE:
        case WM_CDDB_ARTIST:
        case WM_CDDB_DISCTITLE:
        case WM_CDDB_CATEGORY:
            if (!WinPostMsg(LookupArgs.resultWindow, msg, mp1, mp2))
                std::free(LookupMessageText(msg, mp1, mp2));
            return nullptr;
        case WM_CLOSE:
        case WM_COMMAND:
            if (LookupArgs.start.lookupDialog == hwnd) {
                if (LookupArgs.start.cddbClient) CddbCancel(LookupArgs.start.cddbClient);
                if (LookupArgs.threadId != 0) DosWaitThread(&LookupArgs.threadId, DCWW_WAIT);
                if (LookupArgs.start.cddbClient) {
                    CddbDestroy(LookupArgs.start.cddbClient, 3);
                    LookupArgs.start.cddbClient = nullptr;
                }
                LookupArgs.start.lookupDialog = 0;
            }
            WinDefDlgProc(hwnd, msg, mp1, mp2);
            return nullptr;
        case WM_DESTROY: {
            // Results still queued for the dialog are never passed on.
            QMSG q;
            while (WinPeekMsg(0, &q, hwnd, WM_CDDB_TRACKTITLE, WM_CDDB_CATEGORY, PM_REMOVE))
                if (LookupIsResult(q.msg)) std::free(LookupMessageText(q.msg, q.mp1, q.mp2));
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        }
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// No menu or command reaches a dialog with this procedure (cddblookup.h).
MRESULT CddbStubDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            return MRFROMLONG(0);
        case WM_CLOSE:
            WinDefDlgProc(hwnd, msg, mp1, mp2);
            return MRFROMLONG(0);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
