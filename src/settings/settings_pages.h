// The inside of the settings notebook: its process-wide state, its pages'
// procedures and the helpers they share. The main window needs only
// settings.h.
//
// Every page fills its controls from the profile at WM_INITDLG and writes
// them only when the notebook sends WM_SETTINGS_SAVE. Everything runs on
// the PM thread; the dialog is modal, so one set of the values below
// exists at a time.
#pragma once

#include <vector>

#include "common/settings_keys.h"
#include "os2/pmwin.h"
#include "settings/settings.h"

// --- The notebook dialog (202) ----------------------------------------------

inline constexpr ULONG SETTINGS_PAGE_COUNT = 7;

// The pages in notebook order.
enum : ULONG {
    SETTINGS_PAGE_GENERAL = 0,
    SETTINGS_PAGE_ADVANCED = 1,
    SETTINGS_PAGE_FILES = 2,   // "Files & Dirs", "Page 1 of 2"
    SETTINGS_PAGE_FILES2 = 3,  // the minor page after it, "Page 2 of 2"
    SETTINGS_PAGE_MP3 = 4,
    SETTINGS_PAGE_CDDB = 5,
    SETTINGS_PAGE_ID3 = 6,
};

struct SettingsPage {
    HWND window;   // the page's dialog
    ULONG pageId;  // its page in the notebook
};
extern SettingsPage SettingsPages[SETTINGS_PAGE_COUNT];

// Set at the end of WM_INITDLG, cleared at WM_DESTROY: page turns while
// the pages are being inserted mean nothing.
extern ULONG SettingsReady;

// An entry of an anchor table: a control and how it follows the dialog's
// size.
struct SettingsAnchor {
    USHORT id;
    USHORT flags;  // ANCHOR_*
};
static_assert(sizeof(SettingsAnchor) == 4);
inline constexpr USHORT ANCHOR_MOVE_RIGHT = 0x0001;  // x grows by the change of width
inline constexpr USHORT ANCHOR_MOVE_UP = 0x0002;     // y grows by the change of height
inline constexpr USHORT ANCHOR_GROW_WIDTH = 0x0004;
inline constexpr USHORT ANCHOR_GROW_HEIGHT = 0x0008;

inline constexpr ULONG SETTINGS_LAYOUT_ENTRIES = 2;
extern const SettingsAnchor SettingsLayoutTable[SETTINGS_LAYOUT_ENTRIES];

// The positions an anchor layout computes from: recorded once, so that
// sizes never drift however often the dialog is resized.
struct SettingsLayout {
    ULONG captured;               // dialogPos and controlPos hold a recording
    SWP dialogPos;                // the dialog when recorded
    std::vector<SWP> controlPos;  // one per table entry, in table order; an
                                  // entry whose control was not found stays zero
};
extern SettingsLayout SettingsLayoutState;

// Inserts the seven pages and fills SettingsPages; the last page's window.
HWND SettingsAddPages(HWND dialog);
// Inserts a page (BKA_LAST) with its tab text and the page dialog loaded
// into it; the page window, with its page id in *pageId. Nothing is
// inserted without pageId.
HWND NotebookAddMajorPage(HWND dialog, ULONG notebookId, ULONG pageDlgId, PFNWP proc, const char* tabText,
                          ULONG* pageId);
HWND NotebookAddMinorPage(HWND dialog, ULONG notebookId, ULONG pageDlgId, PFNWP proc, const char* tabText,
                          ULONG* pageId);
// No table: forgets the recording. Otherwise records the positions when
// nothing is recorded yet and, given the dialog's new position, moves and
// sizes the table's controls by the change from the recorded dialog size.
// 1 when a control was set.
ULONG SettingsAnchorLayout(HWND dialog, const SettingsAnchor* table, ULONG count, const SWP* newPos,
                           SettingsLayout* state);
// Sizes the major tabs to the widest and tallest tab text; 1.
ULONG NotebookFitTabs(HWND notebook);
// A subclass procedure for a notebook that gives it the tabbed-dialog look
// when it is created. Whoever installs it keeps the procedure it replaced
// in NotebookBaseWndProc.
MRESULT NotebookSubclassWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
extern PFNWP NotebookBaseWndProc;

// --- The pages ------------------------------------------------------------------

MRESULT GeneralPageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT AdvancedPageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT FilesPageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT Files2PageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT Mp3PageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT CddbPageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT Id3PageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// General (300) and the CD-ROM Info dialog (203).
ULONG GeneralPageFillDrives(HWND page);
void GeneralPageLoad(HWND page);
void GeneralPageSave(HWND page);
void GeneralPageSetDefault(HWND page, ULONG id);
const char* GeneralPageDefaultTempDir();
ULONG GeneralPageCommand(HWND page, ULONG command);
// Its creation parameter is the drive index.
MRESULT GeneralPageCdInfoDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void GeneralPageCdInfoFill(HWND dialog, ULONG drive);
// The three bitmaps of the CD-ROM Info dialog that is up (a bit set, a bit
// clear, the status unreadable), from its WM_INITDLG to its WM_DESTROY.
enum : ULONG { CDINFO_BITMAP_SET, CDINFO_BITMAP_CLEAR, CDINFO_BITMAP_UNKNOWN, CDINFO_BITMAP_COUNT };
extern HBITMAP CdInfoBitmaps[CDINFO_BITMAP_COUNT];
// The item of a system without drives.
inline constexpr char GENERAL_NO_DRIVE_TEXT[] = "No CD-ROM in system";

// Advanced (305).
void AdvancedPageLoad(HWND page);
void AdvancedPageSave(HWND page);
void AdvancedPageSetDefault(HWND page, ULONG id);
void AdvancedPageSetAutoPriority(HWND page, BOOL on);

// Files & Dirs (306 and 308).
void FilesPageLoad(HWND page);
void FilesPageSave(HWND page);
void FilesPageEnableDirPattern(HWND page, LONG flag);
void Files2PageLoad(HWND page);
void Files2PageSave(HWND page);
// The values the samples are expanded from.
inline constexpr char FILES_SAMPLE_ARTIST[] = "Grey Harbour";
inline constexpr char FILES_SAMPLE_DISC[] = "Slate and Stone";
inline constexpr char FILES_SAMPLE_SONG[] = "Lantern Road";
inline constexpr ULONG FILES_SAMPLE_TRACK = 1;
inline constexpr ULONG FILES_SAMPLE_DISCID = 0x00CDDB1D;

// MP3 Options (307).
void Mp3PageLoad(HWND page);
void Mp3PageSave(HWND page);
void Mp3PageEnableVbr(HWND page, LONG flag);
void Mp3PageEnableControls(HWND page, LONG flag);
// The texts of the 14 bitrates, as the two bitrate spin buttons show them.
extern const char* const Mp3BitrateTexts[MP3_BITRATE_COUNT];
// The file dialog of "~Find".
inline constexpr char MP3_FIND_TITLE[] = "Add MP3 Encoder Plugin";
inline constexpr char MP3_FIND_BUTTON[] = "Add";
inline constexpr char MP3_FIND_PATTERN[] = "*.DLL";

// CDDB (301).
void CddbPageLoad(HWND page);
void CddbPageSave(HWND page);
void CddbPageEnableProxy(HWND page, LONG flag);
void CddbPageSetDefault(HWND page, ULONG id);

// ID3 tag (304).
void Id3PageLoad(HWND page);
void Id3PageSave(HWND page);
void Id3PageEnablePattern(HWND page, ULONG buttonId);
void Id3PageRefreshAll(HWND page);

// --- What the pages share (pagectl.cpp) -------------------------------------------

// Texts are read from the profile and from the fields through buffers of
// this size.
inline constexpr ULONG SETTINGS_TEXT_BUFFER = 512;

// Enables or disables each control of ids.
void PageEnableControls(HWND page, const ULONG* ids, ULONG count, BOOL enable);
template <ULONG N>
void PageEnableControls(HWND page, const ULONG (&ids)[N], BOOL enable) {
    PageEnableControls(page, ids, N, enable);
}
// The check state of a button (0, 1 or 2) and setting it.
ULONG PageQueryCheck(HWND page, ULONG id);
void PageSetCheck(HWND page, ULONG id, ULONG state);
// The id of the first checked button of first to last, 0 when none is.
ULONG PageFirstChecked(HWND page, ULONG first, ULONG last);
// A spin button's number, the text taken when it is valid.
LONG PageQuerySpinValue(HWND page, ULONG id);
void PageSetSpinValue(HWND page, ULONG id, LONG value);
void PageSetTextLimit(HWND page, ULONG id, ULONG limit);

// Writes a field's text in the key's form (settings_access.h).
void PageWriteField(HINI hini, const SettingKey& key, HWND page, ULONG id);
// The text of a field, or of the directory chooser's result, put into it.
void PageRunDirChooser(HWND page, ULONG fieldId);
