// The ID3 tag page (304): for the title, artist, album and comment of the
// tag appended to MP3 files, whether the text comes from CDDB, from a
// fixed text typed here, or is left empty.
#include "common/ini.h"
#include "common/settings_access.h"
#include "resources/resource_ids.h"
#include "settings/settings_pages.h"
#include "writer/id3tag.h"

namespace {

// As much of a pattern as the tag's filling reads.
constexpr ULONG kPatternLimit = ID3_PATTERN_LEN;

// One group: its three buttons from firstButton ("Use CDDB Text", "Use
// Pattern", "Leave Empty"), its label and pattern field, and its keys.
struct Id3Group {
    ULONG firstButton;
    ULONG label;
    ULONG field;
    const SettingKey& option;
    const SettingKey& pattern;
};
const Id3Group kTitle = {IDC_ID3_TITLE_CDDB, IDC_ID3_TITLE_LABEL, IDC_ID3_TITLE_TEXT, SK_ID3_TITLEOPTION,
                         SK_ID3_TITLEPATTERN};
const Id3Group kArtist = {IDC_ID3_ARTIST_CDDB, IDC_ID3_ARTIST_LABEL, IDC_ID3_ARTIST_TEXT, SK_ID3_ARTISTOPTION,
                          SK_ID3_ARTISTPATTERN};
const Id3Group kAlbum = {IDC_ID3_ALBUM_CDDB, IDC_ID3_ALBUM_LABEL, IDC_ID3_ALBUM_TEXT, SK_ID3_ALBUMOPTION,
                         SK_ID3_ALBUMPATTERN};
const Id3Group kComment = {IDC_ID3_COMMENT_CDDB, IDC_ID3_COMMENT_LABEL, IDC_ID3_COMMENT_TEXT,
                           SK_ID3_COMMENTOPTION, SK_ID3_COMMENTPATTERN};
// In button order.
const Id3Group* const kGroups[] = {&kTitle, &kArtist, &kAlbum, &kComment};
constexpr ULONG kButtonsPerGroup = 3;
constexpr ULONG kFirstButton = IDC_ID3_TITLE_CDDB;
constexpr ULONG kLastButton = IDC_ID3_COMMENT_EMPTY;
static_assert(kLastButton - kFirstButton + 1 == 4 * kButtonsPerGroup);

ULONG Id3LastButton(const Id3Group& g) {
    return g.firstButton + kButtonsPerGroup - 1;
}

// The group's checked button from the profile (the default when the key
// is missing; none when the id is not one of the group's) and the enable
// rule for it, both posted, so that they act once WM_INITDLG has
// returned; then its pattern text.
void Id3LoadGroup(HWND page, HINI hini, const Id3Group& g) {
    LONG id = g.option.numDefault;
    SettingFind(hini, g.option, &id);
    if (id >= LONG(g.firstButton) && id <= LONG(Id3LastButton(g))) {
        HWND button = WinWindowFromID(page, ULONG(id));
        WinPostMsg(button, BM_SETCHECK, MPFROMSHORT(1), nullptr);
        WinPostMsg(page, WM_CONTROL, MPFROM2SHORT(USHORT(id), BN_CLICKED), MPFROMHWND(button));
    }
    char text[SETTINGS_TEXT_BUFFER];
    if (SettingReadText(hini, g.pattern, text) > 0) WinSetDlgItemText(page, g.field, text);
}

// A group with no button checked (only after a stored value that named
// none) leaves its key as it was.
void Id3SaveOption(HWND page, HINI hini, const Id3Group& g) {
    ULONG id = PageFirstChecked(page, g.firstButton, Id3LastButton(g));
    if (id != 0) SettingWriteNumber(hini, g.option, LONG(id));
}

}  // namespace

void Id3PageEnablePattern(HWND page, ULONG buttonId) {
    if (buttonId < kFirstButton || buttonId > kLastButton) return;
    const Id3Group& g = *kGroups[(buttonId - kFirstButton) / kButtonsPerGroup];
    BOOL usePattern = buttonId == g.firstButton + 1;
    const ULONG controls[] = {g.label, g.field};
    PageEnableControls(page, controls, usePattern);
}

void Id3PageRefreshAll(HWND page) {
    for (const Id3Group* g : kGroups) Id3PageEnablePattern(page, g->firstButton);
}

void Id3PageLoad(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    for (const Id3Group* g : {&kTitle, &kAlbum, &kComment, &kArtist}) Id3LoadGroup(page, hini, *g);
    IniClose(hini);
}

void Id3PageSave(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    for (const Id3Group* g : {&kTitle, &kComment, &kArtist, &kAlbum}) Id3SaveOption(page, hini, *g);
    for (const Id3Group* g : {&kTitle, &kAlbum, &kComment, &kArtist})
        PageWriteField(hini, g->pattern, page, g->field);
    IniClose(hini);
}

MRESULT Id3PageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            WinDefDlgProc(hwnd, msg, mp1, mp2);
            for (const Id3Group* g : kGroups) PageSetTextLimit(hwnd, g->field, kPatternLimit);
            Id3PageLoad(hwnd);
            return nullptr;
        case WM_CONTROL: {
            ULONG id = SHORT1FROMMP(mp1);
            if (id >= kFirstButton && id <= kLastButton) Id3PageEnablePattern(hwnd, id);
            return nullptr;
        }
        case WM_COMMAND:
            return nullptr;
        case WM_SETTINGS_SAVE:
            Id3PageSave(hwnd);
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
