// The main window's controls: toolbar, output type and bitrate, genres,
// layout and painting.
#include "shell/uicontrols.h"

#include <cctype>
#include <cstdio>

#include "common/ini.h"
#include "common/settings_access.h"
#include "common/uifuncs.h"
#include "os2/pmgpi.h"
#include "panelkit/panelkit.h"
#include "resources/resource_ids.h"
#include "shell/mainwnd.h"
#include "shell/popups.h"

// A name's position is its genre number: UiFillGenreList appends in this order,
// UiSelectGenreByName selects by the same index, and WriteReadGenreAndYear takes the selected
// index as the genre of the write. "Blues" is 0 and "Rock" is 17, so sorting the table or
// inserting a name in the middle would tag files with other genres. One name too few would leave a
// null pointer at the end, which the loops over the table would pass on.
const char* const GenreNames[GENRE_COUNT] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk/Rock",
    "National Folk",
    "Swing",
    "Fast-Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A capella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary C",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
};

namespace {

// The toolbar's items in the order they are added. Buttons show bitmaps
// of the program ("#id", a tab ends the list) or a text.
struct ToolbarItem {
    ULONG id;
    // When true, the item is added with neither control data nor a tool tip, so text and tooltip
    // may be null.
    bool separator;
    const char* text;
    ULONG group;
    ULONG width;
    ULONG height;
    const char* tooltip;
};

constexpr ULONG kButtonStyle = 0x80000041;
constexpr ULONG kButtonFlags = TBIF_CONTROL;
constexpr ULONG kSeparatorFlags = TBIF_SEPARATOR;
static_assert(kButtonFlags == 0x42 && kSeparatorFlags == 0x4003);

// The texts of the last two buttons are only what they are created with; UiBuildToolbar sets them
// again from the profile once the items exist.
constexpr ToolbarItem kToolbarItems[] = {
    {CMD_RESCAN, false, "#5000\t", 0, 30, 30, "Rescan tracks"},
    {CMD_WRITE_SELECTED, false, "#5001\t", 0, 30, 30, "Write track(s)"},
    {CMD_CDDB_LOOKUP, false, "#5002\t", 0, 30, 30, "Search in CDDB base"},
    {201, true, nullptr, 0, 0, 0, nullptr},
    {CMD_SETTINGS, false, "#5003#5103\t", 1, 30, 30, "Settings"},
    {202, true, nullptr, 1, 0, 0, nullptr},
    {IDW_FORMAT_BUTTON, false, SK_GENERAL_FORMAT.textDefault, 1, 60, 30, "Output type"},
    {IDW_BITRATE_BUTTON, false, SK_GENERAL_BITRATE.textDefault, 1, 60, 30, "Bitrate"},
};

// Whether the user chose the output type or the bitrate since the window
// was made, and what: only a choice of the user's is kept at close. What
// the window shows on its own (WAV in place of an MP3 that no plug-in
// backs, also after the user chose MP3) is not. Empty: none chosen.
char UiChosenFormat[FORMAT_READ_SIZE] = "";
char UiChosenBitrate[FORMAT_READ_SIZE] = "";

// The items are children of an inner window of the toolbar, and WinWindowFromID looks only at
// direct children, so finding a button takes two steps.
HWND UiToolbarArea(HWND toolbar) {
    return WinWindowFromID(toolbar, TOOLBAR_ITEMS_ID);
}

// Shows or hides the bitrate button by its style and has the item area
// drawn again (its children are not).
void UiShowBitrateButton(HWND toolbar, BOOL show) {
    // The helper is told whether to hide, hence the negation.
    UiSetHiddenStyle(UiToolbarButton(toolbar, IDW_BITRATE_BUTTON), !show);
    WinInvalidateRect(UiToolbarArea(toolbar), nullptr, FALSE);
}

void UiPlace(HWND window, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
    WinSetWindowPos(window, behind, x, y, cx, cy, flags);
}

// The structure starts zeroed, so a query that fills in nothing gives a rectangle of zeros instead
// of stack garbage. Positions are relative to the parent, with y growing upwards from its bottom
// edge.
SWP UiPosOf(HWND window) {
    SWP swp = {};
    WinQueryWindowPos(window, &swp);
    return swp;
}

// GpiPolyLine starts at the current position, so GpiMove has to come first; the two points then
// give two joined segments with the corner at via.
void UiLine(HPS hps, LONG color, POINTL from, POINTL via, POINTL to) {
    GpiSetColor(hps, color);
    GpiMove(hps, &from);
    POINTL rest[2] = {via, to};
    GpiPolyLine(hps, 2, rest);
}

// The casts matter because tolower is undefined for negative values, which a plain char above 127
// can have.
bool UiSameTextNoCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // Equal only when both texts ended together: "Rock" against "Rock & Roll" stops at the
    // terminator and a blank, which differ.
    return *a == *b;
}

}  // namespace

HWND UiToolbarButton(HWND toolbar, ULONG id) {
    return WinWindowFromID(UiToolbarArea(toolbar), id);
}

// The MP3 item's disabled bit in the output-type menu is the one source for this answer, so the
// menu must exist before UiBuildToolbar runs; without it a stored MP3 is shown as the default
// type.
ULONG UiMp3Offered() {
    USHORT attr = SHORT1FROMMR(WinSendMsg(PopupMenus.format, MM_QUERYITEMATTR,
                                          MPFROM2SHORT(CMD_FORMAT_MP3, TRUE), MPFROMSHORT(MIA_DISABLED)));
    // With no menu the queried attributes mean nothing, so the handle decides first.
    return PopupMenus.format != 0 && (attr & MIA_DISABLED) == 0 ? 1 : 0;
}

// Works in two passes: first it adds the items in table order, then it looks up the two text
// buttons and fills them from the profile.
void UiBuildToolbar(HWND toolbar) {
    for (const ToolbarItem& item : kToolbarItems) {
        ToolbarItemDesc desc = {};
        desc.position = TBI_APPEND;
        desc.group = item.group;
        desc.flags = item.separator ? kSeparatorFlags : kButtonFlags;
        desc.width = item.width;
        desc.height = item.height;
        desc.id = item.id;
        if (item.separator) {
            WinSendMsg(toolbar, TBM_ADDITEM, MPFROMP(&desc), nullptr);
            continue;
        }
        ToolbarControlDesc control = {};
        control.pszClass = WC_WINBUTTON;
        control.pszText = item.text;
        control.style = kButtonStyle;
        WinSendMsg(toolbar, TBM_ADDITEM, MPFROMP(&desc), MPFROMP(&control));
        // The tip is attached by item id, so the item has to be in the toolbar already.
        WinSendMsg(toolbar, TBM_SETTOOLTIP, MPFROMLONG(item.id), MPFROMP(item.tooltip));
    }

    HWND formatButton = UiToolbarButton(toolbar, IDW_FORMAT_BUTTON);
    HWND bitrateButton = UiToolbarButton(toolbar, IDW_BITRATE_BUTTON);
    // A choice made in an earlier window must not be stored when this one closes. The texts set
    // below bypass UiSetOutputType and UiSetBitrate, so they do not count as choices.
    UiChosenFormat[0] = '\0';
    UiChosenBitrate[0] = '\0';
    char format[FORMAT_READ_SIZE] = "";
    char bitrate[FORMAT_READ_SIZE] = "";
    HINI hini = IniOpen(INI_FILE_NAME);
    if (SettingReadText(hini, SK_GENERAL_FORMAT, format) <= 0) format[0] = '\0';
    // A stored MP3 that the plug-in no longer backs would write nothing
    // useful: the output type falls back to WAV until the user picks MP3.
    if (format[0] == 'M' && !UiMp3Offered()) format[0] = '\0';
    WinSetWindowText(formatButton, format[0] != '\0' ? format : SK_GENERAL_FORMAT.textDefault);
    // The first letter is enough to tell "MP3" from "RAW" and "WAV"; an empty text also counts as
    // not MP3.
    if (format[0] != 'M') UiShowBitrateButton(toolbar, FALSE);
    // Read even while the button is hidden, so that the stored bitrate is there when the user
    // switches to MP3.
    if (SettingReadText(hini, SK_GENERAL_BITRATE, bitrate) <= 0) bitrate[0] = '\0';
    WinSetWindowText(bitrateButton, bitrate[0] != '\0' ? bitrate : SK_GENERAL_BITRATE.textDefault);
    IniClose(hini);
}

namespace {

// Changes only what is shown. UiSetOutputType records the choice afterwards, while
// UiDropUnofferedMp3 calls this alone so that its fallback is not taken for a choice. An unknown
// command hides the bitrate button and leaves the text as it was.
void UiShowOutputType(HWND client, ULONG command) {
    HWND toolbar = WinWindowFromID(client, IDW_TOOLBAR);
    HWND formatButton = UiToolbarButton(toolbar, IDW_FORMAT_BUTTON);
    HWND bitrateButton = UiToolbarButton(toolbar, IDW_BITRATE_BUTTON);
    UiShowBitrateButton(toolbar, command == CMD_FORMAT_MP3);
    switch (command) {
        case CMD_FORMAT_RAW:
            WinSetWindowText(formatButton, "RAW");
            break;
        case CMD_FORMAT_MP3:
            // The redraw in UiShowBitrateButton leaves out child windows, so the button that has
            // just become visible needs its own.
            WinInvalidateRect(bitrateButton, nullptr, FALSE);
            WinSetWindowText(formatButton, "MP3");
            break;
        case CMD_FORMAT_WAV:
            WinSetWindowText(formatButton, "WAV");
            break;
        default:
            break;
    }
}

}  // namespace

void UiSetOutputType(HWND client, ULONG command) {
    UiShowOutputType(client, command);
    // Reads the text back from the button, so it must follow UiShowOutputType; otherwise the
    // previous type would be recorded.
    WinQueryWindowText(UiToolbarButton(WinWindowFromID(client, IDW_TOOLBAR), IDW_FORMAT_BUTTON),
                       sizeof UiChosenFormat, UiChosenFormat);
}

void UiSetBitrate(HWND client, const char* text) {
    WinSetWindowText(UiToolbarButton(WinWindowFromID(client, IDW_TOOLBAR), IDW_BITRATE_BUTTON), text);
    std::snprintf(UiChosenBitrate, sizeof UiChosenBitrate, "%s", text);
}

// UiChosenFormat stays untouched: if the user had picked MP3, "MP3" is still what gets stored at
// close although the button now says WAV.
void UiDropUnofferedMp3(HWND client) {
    HWND toolbar = WinWindowFromID(client, IDW_TOOLBAR);
    char format[FORMAT_READ_SIZE] = "";
    WinQueryWindowText(UiToolbarButton(toolbar, IDW_FORMAT_BUTTON), sizeof format, format);
    if (format[0] == 'M' && !UiMp3Offered()) UiShowOutputType(client, CMD_FORMAT_WAV);
}

// Stores both texts as the buttons show them, a WAV shown as fallback included. The client serves
// only the error message; the buttons are found through ToolbarWindow.
void UiSaveFormatAndBitrate(HWND client) {
    char format[FORMAT_READ_SIZE] = "";
    char bitrate[FORMAT_READ_SIZE] = "";
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) {
        IniTellUnreadable(client);
        return;
    }
    WinQueryWindowText(UiToolbarButton(ToolbarWindow, IDW_FORMAT_BUTTON), sizeof format, format);
    SettingWriteText(hini, SK_GENERAL_FORMAT, format);
    WinQueryWindowText(UiToolbarButton(ToolbarWindow, IDW_BITRATE_BUTTON), sizeof bitrate, bitrate);
    SettingWriteText(hini, SK_GENERAL_BITRATE, bitrate);
    IniClose(hini);
}

// The two values are independent: if the user picked only the bitrate "192", "Bitrate" is written
// and the stored "Format" stays. An unreadable profile is passed over silently here.
void UiSaveChosenFormatAndBitrate(HWND) {
    if (UiChosenFormat[0] == '\0' && UiChosenBitrate[0] == '\0') return;
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    if (UiChosenFormat[0] != '\0') SettingWriteText(hini, SK_GENERAL_FORMAT, UiChosenFormat);
    if (UiChosenBitrate[0] != '\0') SettingWriteText(hini, SK_GENERAL_BITRATE, UiChosenBitrate);
    IniClose(hini);
}

// Expects an empty list. A second call would append the names again, and indexes from 147 on are
// no genre numbers.
void UiFillGenreList(HWND combo) {
    for (const char* name : GenreNames)
        WinSendMsg(combo, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(name));
}

// The table index is used as the list index, so the list must have been filled by UiFillGenreList.
void UiSelectGenreByName(HWND combo, const char* text) {
    if (text == nullptr) return;
    for (ULONG i = 0; i < GENRE_COUNT; ++i) {
        if (!UiSameTextNoCase(text, GenreNames[i])) continue;
        WinSendMsg(combo, LM_SELECTITEM, MPFROMSHORT(USHORT(i)), MPFROMSHORT(TRUE));
        return;
    }
}

// The track container is placed first, and the other children except the corner take their places
// from it or from one another, so the order of the calls matters.
void MainLayout(HWND client, SWP toolbar, BOOL vertical) {
    constexpr ULONG kPlaced = SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE;
    constexpr ULONG kUnder = SWP_MOVE | SWP_SIZE;
    static_assert(kPlaced == 0x8B);
    const SWP w = UiPosOf(client);

    // Updating stays off until all children are placed, so the intermediate positions are not
    // drawn.
    WinEnableWindowUpdate(client, FALSE);
    HWND tracks = WinWindowFromID(client, IDW_TRACKS);
    // Of the 80 units taken off the height, 27 lie below the container for the status line and 53
    // above it for the two text rows. For a 600 by 400 client and a horizontal toolbar 40 high,
    // the container gets x 10, y 27, width 580 and height 280; it ends at 307, the label rows at
    // 358, and the toolbar's 40 fit above.
    if (vertical)
        UiPlace(tracks, HWND_TOP, toolbar.cx + 10, 27, w.cx - toolbar.cx - 20, w.cy - 80, kPlaced);
    else
        UiPlace(tracks, HWND_TOP, 10, 27, w.cx - 20, w.cy - toolbar.cy - 80, kPlaced);
    UiPlace(WinWindowFromID(client, IDW_CORNER), HWND_TOP, w.cx - 12, 0, 12, 12, kPlaced);
    const SWP p = UiPosOf(tracks);
    UiPlace(WinWindowFromID(client, IDW_STATUS), HWND_TOP, p.x - 2, 0, p.cx - 6, 22, kPlaced);
    HWND titleLabel = WinWindowFromID(client, IDW_TITLE_LABEL);
    UiPlace(titleLabel, HWND_TOP, p.x - 2, p.y + p.cy + 3, 90, 24, kPlaced);
    const SWP l = UiPosOf(titleLabel);
    HWND discTitle = WinWindowFromID(client, IDW_DISC_TITLE);
    // The 121 leaves room for the genre and year fields, 120 wide: with a container at x 10 and
    // 580 wide, the title runs from 100 to 469 and those fields from there to 589, just inside the
    // container's right edge at 590.
    UiPlace(discTitle, HWND_TOP, l.x + l.cx + 2, l.y + 3, p.cx - l.cx - 121, l.cy - 6, kPlaced);
    UiPlace(WinWindowFromID(client, IDW_ARTIST_LABEL), HWND_TOP, l.x, l.y + l.cy, l.cx, l.cy, kPlaced);
    // Queried again rather than computed, so the artist, genre and year fields follow the
    // rectangle the title field really has.
    const SWP e = UiPosOf(discTitle);
    UiPlace(WinWindowFromID(client, IDW_ARTIST), HWND_TOP, e.x + 3, e.y + e.cy + 3, e.cx - 6, e.cy - 6,
            kPlaced);
    // The 100 extra units extend the combo box downwards, as its rectangle includes the drop-down
    // list; its top edge stays one title-field height above the title field.
    UiPlace(WinWindowFromID(client, IDW_GENRE), HWND_BOTTOM, e.x + e.cx, e.y + e.cy - 100, 120, e.cy + 100,
            kUnder);
    UiPlace(WinWindowFromID(client, IDW_YEAR), HWND_BOTTOM, e.x + e.cx, e.y, 120, e.cy + 100, kUnder);
    WinEnableWindowUpdate(client, TRUE);
}

void MainPaint(HWND client) {
    RECTL update = {};
    HPS hps = WinBeginPaint(client, 0, &update);
    WinFillRect(hps, &update, SYSCLR_DIALOGBACKGROUND);
    // The frame follows the container's current position, so painting needs no state from
    // MainLayout.
    const SWP p = UiPosOf(WinWindowFromID(client, IDW_TRACKS));
    const LONG left = p.x, bottom = p.y, right = p.x + p.cx, top = p.y + p.cy;
    // The two rings lie just outside the container, dark at the top left and light at the bottom
    // right, which makes it look sunken. For a container at 10, 27 of 580 by 280, the inner ring
    // runs from 9, 26 to 590, 307 and the outer one from 8, 25 to 591, 308; MainLayout must keep
    // that margin free.
    UiLine(hps, CLR_BLACK, {left - 1, bottom - 1}, {left - 1, top}, {right, top});
    UiLine(hps, CLR_PALEGRAY, {right, top}, {right, bottom - 1}, {left - 1, bottom - 1});
    UiLine(hps, CLR_DARKGRAY, {left - 2, bottom - 2}, {left - 2, top + 1}, {right + 1, top + 1});
    UiLine(hps, CLR_WHITE, {right + 1, top + 1}, {right + 1, bottom - 2}, {left - 2, bottom - 2});
    WinEndPaint(hps);
}
