// The two "Files & Dirs" pages. The first (306) holds where tracks are
// written and how they are named, with a sample of each name expanded as
// the writer will expand it; the second (308) the case and blank rules
// that every expansion reads from "Files2".
#include "common/ini.h"
#include "common/pathfuncs.h"
#include "common/settings_access.h"
#include "resources/resource_ids.h"
#include "settings/settings_pages.h"
#include "writer/namepattern.h"

namespace {

// Patterns as long as the writer expands; the directory as long as a path.
constexpr ULONG kPatternLimit = 255;
constexpr ULONG kDirectoryLimit = PATH_BUFFER_SIZE - 1;

// What "Create Subdirectory for Grabbed CD" enables.
constexpr ULONG kDirPatternControls[] = {IDC_FILES_SAMPLELABEL, IDC_FILES_PATTERNLABEL, IDC_FILES_DIRPATTERN,
                                         IDC_FILES_DIRSAMPLE};

// The sample of one pattern field: 914 as a directory name into 444, 915
// as a file name into 445.
void FilesPageShowSample(HWND page, ULONG fieldId) {
    char pattern[PATH_BUFFER_SIZE] = "";
    WinQueryDlgItemText(page, fieldId, sizeof pattern, pattern);
    ULONG fileMode = fieldId == IDC_FILES_FILEPATTERN ? 1 : 0;
    char name[NAME_BUFFER_SIZE] = "";
    NameExpandPattern(pattern, FILES_SAMPLE_TRACK, FILES_SAMPLE_SONG, FILES_SAMPLE_DISC, FILES_SAMPLE_ARTIST,
                      fileMode, name, FILES_SAMPLE_DISCID);
    WinSetDlgItemText(page, fileMode ? IDC_FILES_FILESAMPLE : IDC_FILES_DIRSAMPLE, name);
}

// A case group from the profile: the stored button, the default when the
// key is missing, none when it names no button of the group. The check is
// posted, so it takes effect once WM_INITDLG has returned.
void Files2LoadGroup(HWND page, HINI hini, const SettingKey& key, ULONG first, ULONG last) {
    LONG id = key.numDefault;
    SettingFind(hini, key, &id);
    if (id < LONG(first) || id > LONG(last)) return;
    WinPostMsg(WinWindowFromID(page, ULONG(id)), BM_SETCHECK, MPFROMSHORT(1), nullptr);
}

// A group with no button checked (only after a stored value that named
// none) leaves its key as it was.
void Files2SaveGroup(HWND page, HINI hini, const SettingKey& key, ULONG first, ULONG last) {
    ULONG id = PageFirstChecked(page, first, last);
    if (id != 0) SettingWriteNumber(hini, key, LONG(id));
}

}  // namespace

void FilesPageEnableDirPattern(HWND page, LONG flag) {
    PageEnableControls(page, kDirPatternControls, flag != 0);
    PageSetCheck(page, IDC_FILES_CREATEDIRS, USHORT(flag));
}

void FilesPageLoad(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    char text[SETTINGS_TEXT_BUFFER];
    // An empty or missing pattern keeps the template's, its default.
    if (SettingReadText(hini, SK_FILES_DIRPATTERN, text) > 0)
        WinSetDlgItemText(page, IDC_FILES_DIRPATTERN, text);
    if (SettingReadText(hini, SK_FILES_FILEPATTERN, text) > 0)
        WinSetDlgItemText(page, IDC_FILES_FILEPATTERN, text);
    LONG createDirs = 0;
    SettingFind(hini, SK_FILES_CREATEDIRS, &createDirs);
    FilesPageEnableDirPattern(page, createDirs);
    if (SettingReadText(hini, SK_FILES_DIRECTORY, text) <= 0) {
        text[0] = '\0';
        PathQueryCurrentDir(text);
    }
    WinSetDlgItemText(page, IDC_FILES_DIRECTORY, text);
    IniClose(hini);
}

void FilesPageSave(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    PageWriteField(hini, SK_FILES_DIRPATTERN, page, IDC_FILES_DIRPATTERN);
    PageWriteField(hini, SK_FILES_FILEPATTERN, page, IDC_FILES_FILEPATTERN);
    PageWriteField(hini, SK_FILES_DIRECTORY, page, IDC_FILES_DIRECTORY);
    SettingWriteNumber(hini, SK_FILES_CREATEDIRS, LONG(PageQueryCheck(page, IDC_FILES_CREATEDIRS)));
    IniClose(hini);
}

MRESULT FilesPageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            PageSetTextLimit(hwnd, IDC_FILES_DIRPATTERN, kPatternLimit);
            PageSetTextLimit(hwnd, IDC_FILES_FILEPATTERN, kPatternLimit);
            PageSetTextLimit(hwnd, IDC_FILES_DIRECTORY, kDirectoryLimit);
            FilesPageLoad(hwnd);
            FilesPageShowSample(hwnd, IDC_FILES_FILEPATTERN);
            FilesPageShowSample(hwnd, IDC_FILES_DIRPATTERN);
            return nullptr;
        case WM_CONTROL: {
            USHORT id = SHORT1FROMMP(mp1);
            USHORT code = SHORT2FROMMP(mp1);
            if ((id == IDC_FILES_DIRPATTERN || id == IDC_FILES_FILEPATTERN) && code == EN_CHANGE)
                FilesPageShowSample(hwnd, id);
            // The box is not automatic: each click toggles it here, and only
            // the click itself, not the second half of a double click.
            if (id == IDC_FILES_CREATEDIRS && code == BN_CLICKED)
                FilesPageEnableDirPattern(hwnd, PageQueryCheck(hwnd, IDC_FILES_CREATEDIRS) == 0 ? 1 : 0);
            return nullptr;
        }
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDC_FILES_BROWSE) PageRunDirChooser(hwnd, IDC_FILES_DIRECTORY);
            return nullptr;
        case WM_SETTINGS_SAVE:
            FilesPageSave(hwnd);
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

void Files2PageLoad(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    Files2LoadGroup(page, hini, SK_FILES2_FILESCASE, IDC_FILES2_FILES_ASIS, IDC_FILES2_FILES_UPPER);
    Files2LoadGroup(page, hini, SK_FILES2_DIRSCASE, IDC_FILES2_DIRS_ASIS, IDC_FILES2_DIRS_UPPER);
    char text[SETTINGS_TEXT_BUFFER];
    if (SettingReadText(hini, SK_FILES2_REPLACEWITH, text) > 0)
        WinSetDlgItemText(page, IDC_FILES2_REPLACEWITH, text);
    LONG replace = 0;
    SettingFind(hini, SK_FILES2_REPLACE, &replace);
    PageSetCheck(page, IDC_FILES2_REPLACE, USHORT(replace));
    IniClose(hini);
}

void Files2PageSave(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    Files2SaveGroup(page, hini, SK_FILES2_FILESCASE, IDC_FILES2_FILES_ASIS, IDC_FILES2_FILES_UPPER);
    Files2SaveGroup(page, hini, SK_FILES2_DIRSCASE, IDC_FILES2_DIRS_ASIS, IDC_FILES2_DIRS_UPPER);
    PageWriteField(hini, SK_FILES2_REPLACEWITH, page, IDC_FILES2_REPLACEWITH);
    SettingWriteNumber(hini, SK_FILES2_REPLACE, LONG(PageQueryCheck(page, IDC_FILES2_REPLACE)));
    IniClose(hini);
}

MRESULT Files2PageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            PageSetTextLimit(hwnd, IDC_FILES2_REPLACEWITH, 1);
            Files2PageLoad(hwnd);
            return nullptr;
        case WM_COMMAND:
            // Never to the default procedure, which would dismiss the page:
            // Enter and Escape in its field arrive as commands.
            return nullptr;
        case WM_SETTINGS_SAVE:
            Files2PageSave(hwnd);
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
