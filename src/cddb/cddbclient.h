// The CDDB client: the object through which the lookup thread talks to a
// CDDB server (cddbp over TCP, or CDDB over HTTP with one GET per command)
// and reads entries from the local cache.
//
// It holds the disc's entry (artist, disc title, extended data and up to
// 256 track titles with their extended texts), the state of a multi-line
// reply, the protocol level in use, the HTTP transport in HTTP mode and the
// cache directory. It reports nothing itself: the socket and HTTP layers
// report network failures where they happen, and results tell the caller
// the rest.
//
// One object per lookup, used by the lookup thread alone; CddbCancel is the
// only operation another thread calls. A cancel is sticky: from then on
// every call of the object that would wait for the network fails at once,
// and no window is opened.
#pragma once

#include "cddb/httpconn.h"
#include "cddb/tcpsocket.h"
#include "os2/types.h"

inline constexpr ULONG CDDB_MAX_TRACKS = 256;
inline constexpr ULONG CDDB_MATCHLINE_SIZE = 256;
inline constexpr ULONG CDDB_CACHEDIR_SIZE = 260;
inline constexpr ULONG CDDB_URL_SIZE = 2048;
inline constexpr ULONG CDDB_LINE_SIZE = 512;
// What one entry may make the client keep: each text at most this long
// (longer values are cut), each list at most this many lines, and a cache
// file at most this many bytes.
inline constexpr ULONG CDDB_FIELD_MAX = 4096;
inline constexpr ULONG CDDB_LIST_MAX_LINES = 4096;
inline constexpr ULONG CDDB_ENTRY_MAX_BYTES = 256 * 1024;
// The client's name and version in the hello.
inline constexpr char CDDB_CLIENT_NAME[] = "Ripwell";
inline constexpr char CDDB_CLIENT_VERSION[] = "2.00";
// The extended attribute of a cache file that holds its category.
inline constexpr char CDDB_CATEGORY_EA[] = ".CDDBCATEGORY";

struct CddbTrackText {
    char* title;  // the TTITLEn lines, heap text or none
    char* ext;    // the EXTTn lines
};

struct CddbClient : TcpSocket {
    char matchLine[CDDB_MATCHLINE_SIZE];  // the line taken in the inexact-match chooser
    ULONG trackCount;                     // tracks of the disc in the drive, data tracks included
    ULONG localDiscId;                    // disc id of the disc in the drive
    char* artist;                         // entry texts: heap or none
    char* discTitle;
    char* extd;
    CddbTrackText tracks[CDDB_MAX_TRACKS];
    LONG listOpen;              // 1 while a multi-line reply or a cache file is being read
    LONG protoLevel;            // 0 until the negotiation starts at 3
    HttpConnection* transport;  // HTTP mode: the owned connection; none in cddbp mode
    char* cgiPath;              // HTTP mode: heap copies
    char* helloUser;
    char* helloHost;
    char cacheDir[CDDB_CACHEDIR_SIZE];  // "CDDB"/"Directory"
    HWND ownerWindow;                   // owner of the chooser
    // Beyond the dialogue's own state:
    char* dtitle;       // the DTITLE value joined so far; split into artist and title when the entry is whole
    LONG listComplete;  // 1 when the last list ended at its "." line
    ULONG listLines;    // lines of the open list read so far
    LONG cacheDirFixed;  // 1: the caller set cacheDir and the profile must not change it
    // HTTP mode: 1 once the server or the proxy refused in a way that every
    // later request would meet again (a reply that is no HTTP, a demand for
    // credentials the client never gives); later commands then fail at
    // once, and the user sees the refusal once.
    LONG httpRefused;
    // A match list read whole before the chooser opens (a cancel while it
    // arrives then opens no window): its lines as they came, each with its
    // line end, and where the chooser's next line begins. None when the
    // open list is read from the connection.
    char* listText;
    ULONG listTextAt;
};

// The result of a query or a cache lookup; the caller zeroes it.
struct CddbMatch {
    char category[24];  // at most 19 characters from a reply, 23 from the cache
    char title[80];
    ULONG discId;
};

// The request target of the HTTP command under way; empty between commands.
extern char CddbUrlBuffer[CDDB_URL_SIZE];
// The client whose chooser (dialog 206) is open.
extern CddbClient* MatchDlgClient;

// What the lookup asks of the user, on the lookup thread. By default the
// inexact-match chooser (dialog 206) and the "not found" message box; a
// tool without a desktop user (cdinfo) puts its own answers here.
struct CddbUserHooks {
    // Reads the open match list of the client and leaves the line taken in
    // matchLine.
    void (*chooseMatch)(CddbClient* client);
    // Tells the user that CDDB does not know the disc.
    void (*notFound)();
};
extern CddbUserHooks CddbUser;

// Object.
CddbClient* CddbCreate(CddbClient* client);
CddbClient* CddbDestroy(CddbClient* client, ULONG flags);
// Heap object: allocated, constructed, destroyed with its storage.
CddbClient* CddbNew();
void CddbLoadCacheDir(CddbClient* client);
void CddbClearEntry(CddbClient* client);
LONG CddbDisconnect(CddbClient* client);
// From any thread.
LONG CddbCancel(CddbClient* client);
LONG CddbIsCancelled(CddbClient* client);
LONG CddbOpenHttp(CddbClient* client, const char* serverUrl, const char* proxyUrl, const char* cgiPath);

// Commands and replies.
LONG CddbSendCommand(CddbClient* client, const char* text, LONG length);
char* CddbReadLine(CddbClient* client, char* buffer, LONG size);
// The next line of the open list. A list longer than CDDB_LIST_MAX_LINES
// ends there, and so does its connection: the rest of the list would be
// read as the replies to the commands that follow.
char* CddbReadListLine(CddbClient* client, char* buffer, LONG size);
LONG CddbReplyClass(const char* line);
LONG CddbReadBanner(CddbClient* client);
LONG CddbNegotiateProto(CddbClient* client);
LONG CddbHello(CddbClient* client, const char* user, const char* host);
// 1 found (a 200 that names a category and a disc id, or the line taken
// from a 21x list), -1 not found, 2 for a reply whose code begins with "3",
// 0 for every other reply and when the query failed.
LONG CddbQuery(CddbClient* client, ULONG drive, CddbMatch* match);
// The query of CddbQuery for a given query line (the disc already read).
LONG CddbQueryLine(CddbClient* client, const char* queryLine, CddbMatch* match);
// "category discid title" into the match: the number of fields filled (a
// field that cannot be read keeps its value, and so do those behind it).
LONG CddbParseMatch(const char* text, CddbMatch* match);
// The hello's user or host name: blanks and control characters become
// "_" (they would add fields or commands), an empty name the fallback.
void CddbHelloName(const char* name, const char* fallback, char* dest, ULONG size);

// Dialog 206.
MRESULT CddbMatchDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Runs the chooser on the calling thread (through CddbUser).
void CddbChooseMatch(CddbClient* client);

// The "sites" command, which asks a server for its list of mirror sites,
// and the reading of that list and of a match list line by line. They are
// part of the protocol the client speaks, but no menu or command of the
// program asks for the sites or reads matches this way (the chooser reads
// its list itself), so nothing in the program calls these.
LONG CddbRequestSites(CddbClient* client);
LONG CddbParseSiteLine(CddbClient* client, char* dest, ULONG size);
LONG CddbReadMatchLine(CddbClient* client, CddbMatch* match);

// Entries and the local cache.
void CddbParseEntryLine(CddbClient* client, const char* line);
// Ends the entry: splits DTITLE into artist and disc title and turns the
// escapes of the entry format into their characters.
void CddbFinishEntry(CddbClient* client);
// 1 when the disc's cache file exists (its entry parsed, the match's
// category and disc id set), -1 when not or without disc information.
LONG CddbLookupCache(CddbClient* client, ULONG drive, CddbMatch* match);
// "cddb read": 1 when an entry was read (or the server has none: 401), 0
// when the command failed, else the reply class.
LONG CddbReadEntry(CddbClient* client, const char* category, ULONG discId);
char* CddbReadCacheLine(CddbClient* client, char* buffer, LONG size, FILE* file);
// The entry of a cache file, read line by line as the server's and
// finished, into the client.
void CddbParseCacheFile(CddbClient* client, FILE* file);
// The cache file name of a disc id in dest: 1, or 0 when there is no
// cache directory or the name does not fit.
LONG CddbCachePath(const CddbClient* client, ULONG discId, const char* suffix, char* dest, ULONG size);
// Reads the disc's information through the CD-ROM module: the disc id and
// track count into the client, the query line into dest. 1, or 0 when the
// disc has none.
LONG CddbReadDiscInfo(CddbClient* client, ULONG drive, char* queryLine, ULONG size);
