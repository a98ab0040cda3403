// cdinfo: the CD-ROM module on its own, and the CDDB lookup without the
// main window.
//
//   cdinfo [drive]
//       Lists the drives the module finds and reads the table of contents of
//       the first one (or of the 0-based drive given), printing each track,
//       the CDDB disc id and the CDDB query line: what the program does at a
//       rescan, without windows.
//
//   cdinfo --cddb [drive] [options]
//       Looks the disc up as the lookup dialog's thread does (the same code):
//       the local cache first, then the server of the profile's CDDB
//       settings (RIPWELL.INI in the current directory) or of the options.
//       Prints the category, disc id, artist, disc title and every track's
//       title and extended text; on failure the status texts the dialog and
//       the status line would show, and exits with 1 (2: CDDB does not know
//       the disc). Control bytes in what the server sent are shown as \xHH
//       (a title must not steer the terminal); line feeds and tabs, which
//       the entry format itself escapes, stay. It reads the profile when
//       there is one and never writes or creates it.
//         --server HOST  --port N      the cddbp server (and the HTTP server's host)
//         --http                       CDDB over HTTP
//         --cgi PATH                   the HTTP server's CGI path
//         --proxy HOST[:PORT]          an HTTP proxy (port 80 when none is given)
//         --cache DIR                  the cache directory
//         --user NAME  --hostname NAME the names of the hello
//         --choose N                   the inexact match taken (1 is the first)
//         --trace                      the CDDB traffic on standard error
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cddb/cddblookup.h"
#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_keys.h"
#include "common/status.h"
#include "os2/dosproc.h"
#include "os2/pmwin.h"
#include "os2/runtime.h"

namespace {

const char* DiscTypeName(USHORT type) {
    switch (type) {
        case CDU_DISC_AUDIO:
            return "audio";
        case CDU_DISC_MIXED:
            return "mixed";
        case CDU_DISC_DATA:
            return "data";
        default:
            return "empty";
    }
}

int ListDrives(ULONG drive) {
    ULONG count = 0;
    _CduGetCDROMName(&count, nullptr);
    std::printf("%u CD-ROM drive(s)\n", count);
    for (ULONG i = 0; i < count; ++i) {
        char name[CDU_DRIVE_NAME_SIZE] = {};
        char description[CDU_DESCRIPTION_LEN + 1] = {};
        ULONG index = i;
        ULONG length = sizeof description;
        if (_CduGetCDROMName(&index, name) != 0) continue;
        _CduGetCDROMDescription(i, description, &length);
        std::printf("  %u: %s %s\n", i, name, description);
    }
    if (drive >= count) return count == 0 ? 0 : 1;

    ULONG discId = 0;
    _CduPrepareDrive(drive);
    CduResult rc = _CduReadTOC(drive, &discId);
    if (rc != 0) {
        std::fprintf(stderr, "cdinfo: no table of contents (%d)\n", rc);
        _CduReleaseDrive(drive, 0);
        return 1;
    }
    ULONG tracks = 0;
    _CduGetTrackCount(drive, &tracks);
    std::printf("%s disc, %u track(s), %u s\n", DiscTypeName(_CduGetDiscType()), tracks,
                _CduGetDiscSeconds());
    for (ULONG t = 0; t < tracks; ++t) {
        ULONG size = 0;
        if (_CduGetTrackInfo(drive, t, nullptr, &size) != 0 || size < sizeof(CdTrackInfo)) continue;
        std::vector<unsigned char> block(size);
        auto* info = reinterpret_cast<CdTrackInfo*>(block.data());
        if (_CduGetTrackInfo(drive, t, info, &size) != 0) continue;
        bool data = (info->start[CDU_ADDR_CONTROL] & CDU_CONTROL_DATA) != 0;
        std::printf("  %02u  %02u:%02u.%02u  sector %7u  %7u sectors  %10u bytes  %s\n", t + 1,
                    info->start[CDU_ADDR_MINUTE], info->start[CDU_ADDR_SECOND], info->start[CDU_ADDR_FRAME],
                    info->startSector, info->lengthSectors, info->sizeBytes, data ? "data" : "audio");
    }
    ULONG size = 0;
    if (_CduGetDiscInfo(drive, nullptr, &size) == 0 && size >= sizeof(CdDiscInfo)) {
        std::vector<unsigned char> block(size);
        auto* info = reinterpret_cast<CdDiscInfo*>(block.data());
        if (_CduGetDiscInfo(drive, info, &size) == 0) {
            std::printf("disc id %08x\n", info->discId);
            if (info->queryLine) std::printf("query   %s\n", info->queryLine);
        }
    }
    _CduReleaseDrive(drive, 0);
    return 0;
}

// --- the lookup ---------------------------------------------------------------------------------

// What the lookup told the window that stands in for its dialog.
struct LookupOutcome {
    bool ended = false;
    bool found = false;
    bool notFound = false;
    std::string category;
    std::string artist;
    std::string discTitle;
    std::vector<std::string> titles;
    std::vector<bool> hasTitle;
    std::string lastStatus;
    std::vector<std::string> statusLine;
    ULONG choose = 1;
};
LookupOutcome gOutcome;

constexpr char kResultsClass[] = "CdinfoLookup";
constexpr char kStatusClass[] = "CdinfoStatusLine";

// In place of dialog 205 and the main window at once: the results arrive
// here, and the thread's WM_CLOSE ends the wait.
MRESULT ResultsProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CDDB_STATUS:
            gOutcome.lastStatus = static_cast<const char*>(mp1);
            return nullptr;
        case WM_CDDB_CATEGORY:
            gOutcome.found = true;
            gOutcome.category = static_cast<char*>(mp1);
            std::free(mp1);
            return nullptr;
        case WM_CDDB_TRACKTITLE: {
            ULONG index = LONGFROMMP(mp1);
            if (index < gOutcome.titles.size()) {
                gOutcome.titles[index] = static_cast<char*>(mp2);
                gOutcome.hasTitle[index] = true;
            }
            std::free(mp2);
            return nullptr;
        }
        case WM_CDDB_ARTIST:
            gOutcome.artist = static_cast<char*>(mp1);
            std::free(mp1);
            return nullptr;
        case WM_CDDB_DISCTITLE:
            gOutcome.discTitle = static_cast<char*>(mp1);
            std::free(mp1);
            return nullptr;
        case WM_CLOSE:
            gOutcome.ended = true;
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The status line's part: it takes the texts reporting hands it.
MRESULT StatusProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SETWINDOWPARAMS) {
        auto* params = static_cast<WNDPARAMS*>(mp1);
        if (params && (params->fsStatus & WPM_TEXT) && params->pszText)
            gOutcome.statusLine.emplace_back(params->pszText);
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A text from the server or the cache as the terminal is to show it.
std::string Shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The user at the chooser: the line asked for, else the first.
void ChooseMatch(CddbClient* client) {
    std::vector<std::string> lines;
    char line[CDDB_MATCHLINE_SIZE];
    while (CddbReadListLine(client, line, sizeof line)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        lines.emplace_back(line);
    }
    if (lines.empty()) return;
    ULONG index = gOutcome.choose >= 1 && gOutcome.choose <= lines.size() ? gOutcome.choose - 1 : 0;
    std::printf("inexact matches:\n");
    for (size_t i = 0; i < lines.size(); ++i)
        std::printf("  %c %zu: %s\n", i == index ? '*' : ' ', i + 1, Shown(lines[i]).c_str());
    std::snprintf(client->matchLine, sizeof client->matchLine, "%s", lines[index].c_str());
}

void NotFound() {
    gOutcome.notFound = true;
}

void CopyText(char* dest, size_t size, const char* text) {
    std::snprintf(dest, size, "%s", text);
}

// A path as the user types it on this system ("/home/me/cache", "cache")
// as the program names it (drive C: is the root).
std::string Os2Path(const std::string& path) {
    std::string out = path[0] == '/' ? "C:" + path : path;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

bool ParseNumber(const char* text, LONG min, LONG max, LONG* value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < min || v > max) return false;
    *value = static_cast<LONG>(v);
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: cdinfo [drive]\n"
                 "       cdinfo --cddb [drive] [--server HOST] [--port N] [--http] [--cgi PATH]\n"
                 "              [--proxy HOST[:PORT]] [--cache DIR] [--user NAME] [--hostname NAME]\n"
                 "              [--choose N] [--trace]\n");
    return 1;
}

int Lookup(int argc, char** argv) {
    CddbLookupSettings s;
    // Without a profile the defaults hold: reading one would create it.
    if (!IniExists(INI_FILE_NAME) || !CddbReadLookupSettings(&s)) {
        std::memset(&s, 0, sizeof s);
        s.port = DEFAULT_CDDB_PORT;
        s.proxyPort = 80;
    }
    bool driveGiven = false;
    std::string cache;
    std::string server;
    bool http = false;
    bool portGiven = false;
    SockTraceFile = nullptr;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        LONG n = 0;
        if (a == "--server" && more) {
            server = argv[++i];
        } else if (a == "--port" && more && ParseNumber(argv[i + 1], 1, 65535, &n)) {
            s.port = n;
            portGiven = true;
            ++i;
        } else if (a == "--http") {
            http = true;
        } else if (a == "--cgi" && more) {
            CopyText(s.httpDir, sizeof s.httpDir, argv[++i]);
        } else if (a == "--proxy" && more) {
            std::string proxy = argv[++i];
            size_t colon = proxy.rfind(':');
            s.useProxy = 1;
            s.proxyPort = 80;
            if (colon != std::string::npos) {
                if (!ParseNumber(proxy.c_str() + colon + 1, 1, 65535, &s.proxyPort)) return Usage();
                proxy.resize(colon);
            }
            CopyText(s.proxyServer, sizeof s.proxyServer, proxy.c_str());
        } else if (a == "--cache" && more) {
            cache = Os2Path(argv[++i]);
        } else if (a == "--user" && more) {
            CopyText(s.userName, sizeof s.userName, argv[++i]);
        } else if (a == "--hostname" && more) {
            CopyText(s.hostName, sizeof s.hostName, argv[++i]);
        } else if (a == "--choose" && more && ParseNumber(argv[i + 1], 1, 1000, &n)) {
            gOutcome.choose = static_cast<ULONG>(n);
            ++i;
        } else if (a == "--trace") {
            SockTraceFile = stderr;
        } else if (!driveGiven && ParseNumber(a.c_str(), 0, 25, &n)) {
            s.drive = static_cast<ULONG>(n);
            driveGiven = true;
        } else {
            return Usage();
        }
    }
    if (!server.empty()) {
        CopyText(s.server, sizeof s.server, server.c_str());
        std::string httpServer = portGiven ? server + ":" + std::to_string(s.port) : server;
        CopyText(s.httpServer, sizeof s.httpServer, httpServer.c_str());
    }
    if (http) {
        s.useHttp = 1;
        if (s.httpDir[0] == '\0') CopyText(s.httpDir, sizeof s.httpDir, DEFAULT_CDDB_HTTPDIR);
        if (s.httpServer[0] == '\0') CopyText(s.httpServer, sizeof s.httpServer, DEFAULT_CDDB_SERVER);
    }

    // As a rescan would have: the track list is of the disc in the drive.
    ULONG discId = 0;
    ULONG tracks = 0;
    _CduPrepareDrive(s.drive);
    CduResult rc = _CduReadTOC(s.drive, &discId);
    _CduGetTrackCount(s.drive, &tracks);
    _CduReleaseDrive(s.drive, 0);
    if (rc != 0) {
        std::fprintf(stderr, "cdinfo: no table of contents (%d)\n", rc);
        return 1;
    }
    CurrentDiscId = discId;
    gOutcome.titles.assign(tracks, "");
    gOutcome.hasTitle.assign(tracks, false);

    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, kResultsClass, ResultsProc, 0, 0);
    WinRegisterClass(hab, kStatusClass, StatusProc, 0, 0);
    HWND results =
        WinCreateWindow(HWND_DESKTOP, kResultsClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    HWND status =
        WinCreateWindow(results, kStatusClass, "", 0, 0, 0, 0, 0, results, HWND_TOP, 2, nullptr, nullptr);
    StatusSetWindow(status);

    CddbClient* client = CddbNew();
    if (client == nullptr || results == 0) {
        std::fprintf(stderr, "cdinfo: out of memory\n");
        return 1;
    }
    if (!cache.empty()) {
        CopyText(client->cacheDir, sizeof client->cacheDir, cache.c_str());
        client->cacheDirFixed = 1;
    }
    client->ownerWindow = HWND_DESKTOP;
    CddbUser.chooseMatch = ChooseMatch;
    CddbUser.notFound = NotFound;

    LookupThreadStart start = {results, client, &s};
    int tid = _beginthread(CddbLookupThread, nullptr, CDDB_LOOKUP_STACK, &start);
    QMSG q;
    while (tid > 0 && !gOutcome.ended && WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    TID thread = tid > 0 ? static_cast<TID>(tid) : 0;
    if (thread) DosWaitThread(&thread, DCWW_WAIT);
    while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);

    int exitCode = 0;
    if (gOutcome.found) {
        std::printf("category %s\n", Shown(gOutcome.category).c_str());
        std::printf("disc id  %08x\n", client->localDiscId);
        std::printf("artist   %s\n", Shown(gOutcome.artist).c_str());
        std::printf("title    %s\n", Shown(gOutcome.discTitle).c_str());
        for (ULONG t = 0; t < tracks; ++t) {
            std::printf("track %02u %s\n", t + 1, Shown(gOutcome.titles[t]).c_str());
            if (t < CDDB_MAX_TRACKS && client->tracks[t].ext && client->tracks[t].ext[0])
                std::printf("         %s\n", Shown(client->tracks[t].ext).c_str());
        }
    } else {
        exitCode = gOutcome.notFound ? 2 : 1;
        if (gOutcome.notFound) std::printf("%s\n", CDDB_NOT_FOUND_TEXT);
        for (const std::string& text : gOutcome.statusLine) std::printf("%s\n", Shown(text).c_str());
        if (!gOutcome.lastStatus.empty()) std::printf("status: %s\n", gOutcome.lastStatus.c_str());
    }
    CddbDestroy(client, 3);
    WinDestroyWindow(results);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    bool cddb = argc > 1 && std::strcmp(argv[1], "--cddb") == 0;
    if (!cddb && argc > 2) return Usage();
    CduResult rc = _CduInit();
    if (rc != 0) {
        std::fprintf(stderr, "cdinfo: the CD-ROM module did not start (%d)\n", rc);
        return 1;
    }
    int exitCode = cddb ? Lookup(argc, argv)
                        : ListDrives(argc > 1 ? static_cast<ULONG>(std::strtoul(argv[1], nullptr, 10)) : 0);
    _CduTerminate();
    return exitCode;
}
