// The lookup dialog 205 and the lookup thread.
//
// The main window runs dialog 205 modally; the dialog creates the CDDB
// client and starts the lookup thread, shows the thread's progress in
// colour and passes its results on to the main window unchanged. The thread
// reads the settings, asks the local cache and then the server, shows the
// inexact-match chooser and the "not found" box itself, posts what it
// found and finally closes the dialog. Every way of closing the dialog
// cancels the thread's network call, waits for the thread and destroys the
// client; a lookup once cancelled opens no window and posts nothing more.
#pragma once

#include "cddb/cddbclient.h"
#include "os2/pmwin.h"
#include "os2/types.h"

// Messages of the lookup (thread to dialog; the dialog passes 6 to 9 on to
// the main window). The texts of 6 to 9 are heap copies (std::malloc) that
// the main window frees with std::free; the status text of 4 is constant.
inline constexpr ULONG WM_CDDB_STATUS = WM_USER + 4;      // mp1 text, mp2 0x00RRGGBB
inline constexpr ULONG WM_CDDB_TRACKTITLE = WM_USER + 6;  // mp1 0-based track index, mp2 title
inline constexpr ULONG WM_CDDB_ARTIST = WM_USER + 7;      // mp1 artist
inline constexpr ULONG WM_CDDB_DISCTITLE = WM_USER + 8;   // mp1 disc title
inline constexpr ULONG WM_CDDB_CATEGORY = WM_USER + 9;    // mp1 category, possibly empty

// The status texts and their colours.
inline constexpr char CDDB_STATUS_CONNECTING[] = "Connecting...";
inline constexpr char CDDB_STATUS_CONNECTED[] = "Conected. Receiving login info...";
inline constexpr char CDDB_STATUS_LOGGEDIN[] = "Logged In. Sending query...";
inline constexpr char CDDB_STATUS_QUERYING[] = "Quering CD";
inline constexpr ULONG CDDB_COLOR_CONNECTING = 0xFF0000;
inline constexpr ULONG CDDB_COLOR_CONNECTED = 0x0000FF;
inline constexpr ULONG CDDB_COLOR_LOGGEDIN = 0x0000F0;
// Dark grey: a light grey cannot be read on the dialog's grey background.
inline constexpr ULONG CDDB_COLOR_QUERYING = 0x404040;
// The box for a disc that CDDB does not know.
inline constexpr char CDDB_NOT_FOUND_TEXT[] = "Can not find information about this CD";
inline constexpr char CDDB_NOT_FOUND_CAPTION[] = "CDDB Error";
// The status-line text when the disc in the drive is not the one the track
// list was read from.
inline constexpr char CDDB_DISC_CHANGED_TEXT[] =
    "The disc in the drive has changed: rescan it before the lookup";

inline constexpr ULONG CDDB_LOOKUP_STACK = 655350;

// The disc id of the last rescan; the track list belongs to that disc.
// Titles of another disc would rename its tracks, so a lookup posts none.
extern ULONG CurrentDiscId;

// The settings a lookup works with, read from the profile when it starts.
struct CddbLookupSettings {
    char server[256];
    LONG port;
    char userName[256];
    char hostName[256];
    LONG useProxy;
    LONG useHttp;
    char proxyServer[256];
    LONG proxyPort;
    char httpServer[256];
    char httpDir[256];
    ULONG drive;
};
// Reads the settings in the lookup's order; 0 when the profile cannot be
// opened. A port outside 1 to 65535 counts as missing.
LONG CddbReadLookupSettings(CddbLookupSettings* settings);

// What the thread gets: the window its messages go to and the client.
// `settings` none: the thread reads them from the profile.
struct LookupThreadStart {
    HWND lookupDialog;
    CddbClient* cddbClient;
    const CddbLookupSettings* settings;
};

// The one running lookup; the thread's argument is `start`.
struct LookupThreadArgs {
    TID threadId;
    HWND resultWindow;  // the dialog's creation parameter: the main client window
    LookupThreadStart start;
};
extern LookupThreadArgs LookupArgs;

MRESULT CddbLookupDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The thread's start routine; arg is a LookupThreadStart.
void CddbLookupThread(void* arg);
// A dialog procedure that does nothing but close its dialog. It is one of
// the program's CDDB dialog procedures, but no menu or command opens a
// dialog with it, so nothing calls it; it is built with the others all the
// same.
MRESULT CddbStubDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
