// The settings notebook (202), its seven pages and the CD-ROM Info dialog
// (203). The pages are laid out on 240 x 150 units; the notebook of 202
// has room for a page of that size besides its tabs and status line, and
// sizes each page to its page area.
#include <array>

#include "common/settings_keys.h"
#include "os2/pmgpi.h"
#include "resources/resource_tables.h"
#include "resources/template_helpers.h"

namespace {

using namespace restpl;

// Pages show inside the notebook, without a frame of their own, and only
// when the notebook turns to them.
constexpr ULONG kPageStyle = WS_CLIPSIBLINGS | WS_SAVEBITS;
// Page gives every page template this width, and the coordinates below are worked out by hand
// against it. A full-width group box runs from 4 to 4 + 232 = 236, which leaves 4 units free on
// both sides. Two boxes side by side span 4 to 118 and 122 to 236. A change here moves no control,
// so the layouts have to change with it.
constexpr SHORT kPageCx = 240;
// Dialog units count upward from the bottom edge, so a control's top is y + cy. The highest
// controls end at 148, for example the mnemonics text at 100 + 48, two units under the page's top.
constexpr SHORT kPageCy = 150;

// Used for the sample value lines of page 306. PM's colour indexes are signed, CLR_BLACK being -1,
// and a braced initialiser refuses to turn a negative constant into an unsigned value without the
// cast.
constexpr DlgPresParam kBlackText[] = {{.id = PP_FOREGROUNDCOLORINDEX, .ulValue = ULONG(CLR_BLACK)}};

// --- 202: the notebook, OK and Cancel ----------------------------------------

// Major tabs on top, the tabbed-dialog look.
constexpr ULONG kNotebookLook = BKS_TABBEDDIALOG | BKS_MAJORTABTOP | BKS_BACKPAGESTR;
// Stops the build when a change to the flags above alters the combined notebook style.
static_assert(kNotebookLook == 0x0844);

// OK and Cancel stand side by side under the notebook, centred on its width
// as the dialog's procedure places them whenever the dialog is sized.
constexpr DlgControl kSettingsControls[] = {
    {.pszClass = WC_NOTEBOOK,
     .id = IDC_NOTEBOOK,
     .pszText = "",
     .flStyle = kFocusStyle | kNotebookLook,
     .x = 4,
     .y = 20,
     .cx = 272,
     .cy = 196},
    WinButton("~OK", DID_OK, 85, 3, 50, 14),
    WinButton("~Cancel", DID_CANCEL, 137, 3, 50, 14),
};

// --- 203: CD-ROM Info ----------------------------------------------------------

constexpr DlgPresParam kDescriptionFont[] = {{.id = PP_FONTNAMESIZE, .pszText = "8.Helv.Bold"}};
// Two parameters on one control: the CDDA line differs from the other capability lines in both
// font and colour.
constexpr DlgPresParam kCddaText[] = {
    {.id = PP_FONTNAMESIZE, .pszText = "10.Tms Rmn.Bold"},
    {.id = PP_FOREGROUNDCOLORINDEX, .ulValue = ULONG(CLR_DARKGREEN)},
};
// This and the next three arrays each colour one state line at the foot of 203. Those lines are
// created with WS_DISABLED, so the template itself claims no drive state.
constexpr DlgPresParam kPlayingColour[] = {{.id = PP_FOREGROUNDCOLORINDEX, .ulValue = ULONG(CLR_DARKBLUE)}};
constexpr DlgPresParam kLockedColour[] = {{.id = PP_FOREGROUNDCOLORINDEX, .ulValue = ULONG(CLR_DARKPINK)}};
constexpr DlgPresParam kDoorColour[] = {{.id = PP_FOREGROUNDCOLORINDEX, .ulValue = ULONG(CLR_DARKCYAN)}};
constexpr DlgPresParam kNoDiscColour[] = {{.id = PP_FOREGROUNDCOLORINDEX, .ulValue = ULONG(CLR_DARKRED)}};

// One line per capability: the text, and right of it the mark (a 20 x 20
// bitmap that the dialog sets).
constexpr SHORT InfoRowY(int row) {
    return SHORT(134 - 11 * row);
}

// The text and the mark of one capability are tied together only by using the same row number, so
// both calls must change when a line moves. Texts span 10 to 160 and marks start at 170. The four
// state lines form two columns, at x 10 and 100, below the last row.
constexpr DlgControl kCdInfoControls[] = {
    GroupBox("About Drive", IDC_NONE, 4, 22, 192, 146),
    WithPresParams({.pszClass = WC_STATUS,
                    .id = IDC_INFO_DESCRIPTION,
                    .pszText = "",
                    .flStyle = WS_VISIBLE,
                    .x = 10,
                    .y = 146,
                    .cx = 180,
                    .cy = 10},
                   kDescriptionFont),
    Ltext("Can read raw & cooked sectors:", IDC_INFO_RAW_TEXT, 10, InfoRowY(0), 150, 10),
    Picture("", IDC_INFO_RAW_BMP, 170, InfoRowY(0), 10, 10),
    Ltext("Can write to disc:", IDC_INFO_WRITE_TEXT, 10, InfoRowY(1), 150, 10),
    Picture("", IDC_INFO_WRITE_BMP, 170, InfoRowY(1), 10, 10),
    Ltext("Can play audio & video", IDC_INFO_PLAY_TEXT, 10, InfoRowY(2), 150, 10),
    Picture("", IDC_INFO_PLAY_BMP, 170, InfoRowY(2), 10, 10),
    Ltext("Supports ISO-9660 interleaving", IDC_INFO_INTERLEAVE_TEXT, 10, InfoRowY(3), 150, 10),
    Picture("", IDC_INFO_INTERLEAVE_BMP, 170, InfoRowY(3), 10, 10),
    Ltext("Can prefetch internally", IDC_INFO_PREFETCH_TEXT, 10, InfoRowY(4), 150, 10),
    Picture("", IDC_INFO_PREFETCH_BMP, 170, InfoRowY(4), 10, 10),
    Ltext("Can manipulte audio channels", IDC_INFO_CHANNELS_TEXT, 10, InfoRowY(5), 150, 10),
    Picture("", IDC_INFO_CHANNELS_BMP, 170, InfoRowY(5), 10, 10),
    Ltext("Can use Red Book mode", IDC_INFO_REDBOOK_TEXT, 10, InfoRowY(6), 150, 10),
    Picture("", IDC_INFO_REDBOOK_BMP, 170, InfoRowY(6), 10, 10),
    Ltext("Can read CD-ROM/XA data", IDC_INFO_XA_TEXT, 10, InfoRowY(7), 150, 10),
    Picture("", IDC_INFO_XA_BMP, 170, InfoRowY(7), 10, 10),
    WithPresParams(Ltext("Support CDDA transfer", IDC_INFO_CDDA_TEXT, 10, InfoRowY(8), 150, 10), kCddaText),
    Picture("", IDC_INFO_CDDA_BMP, 170, InfoRowY(8), 10, 10),
    WithPresParams(Ltext("Now playing audio", IDC_INFO_PLAYING, 10, 34, 80, 8, WS_DISABLED), kPlayingColour),
    WithPresParams(Ltext("Locked tray", IDC_INFO_LOCKED, 100, 34, 80, 8, WS_DISABLED), kLockedColour),
    WithPresParams(Ltext("Door opened", IDC_INFO_DOOROPEN, 10, 25, 80, 8, WS_DISABLED), kDoorColour),
    WithPresParams(Ltext("Disk absent", IDC_INFO_NODISC, 100, 25, 80, 8, WS_DISABLED), kNoDiscColour),
    WinButton("~OK", DID_OK, 75, 4, 50, 14),
};

// --- 300: General ----------------------------------------------------------------

constexpr DlgControl kGeneralControls[] = {
    DropDownList("Searching...", IDC_GEN_DRIVES, 48, 80, 130, kComboLineCy + 50),
    Ltext("CD-ROM:", IDC_NONE, 6, 132, 40),
    PushButton("~Test", IDC_GEN_TEST, 184, 130, 50),
    Ltext("~Temporary files directory:", IDC_NONE, 6, 116, 120),
    EntryField("Sample", IDC_GEN_TEMPDIR, 9, 103, 167),
    PushButton("~Browse", IDC_GEN_BROWSE, 184, 100, 50),
    GroupBox("~Network:", IDC_NONE, 4, 40, 232, 52),
    Ltext("~Username:", IDC_NONE, 12, 68, 60),
    EntryField("Sample username", IDC_GEN_USERNAME, 77, 68, 149),
    Ltext("~Hostname:", IDC_NONE, 12, 51, 60),
    EntryField("Sample hostname", IDC_GEN_HOSTNAME, 77, 51, 149),
};

// --- 305: Advanced -------------------------------------------------------------

constexpr ULONG kAdvancedSpin = kSpinStyle | SPBS_JUSTLEFT;

// Labels sit two units above the y of their spin button, as with 112 and 110, so that the text
// lines up with the field. Controls that have an id of their own can be addressed one by one,
// while those with IDC_NONE cannot be told apart by id. That is why the priority and jitter labels
// carry ids and the sector labels do not.
constexpr DlgControl kAdvancedControls[] = {
    GroupBox("Priority ~options:", IDC_ADV_PRIOGROUP, 4, 82, 232, 64),
    Ltext("Class:", IDC_ADV_CLASSLABEL, 94, 126, 40),
    Ltext("Delta:", IDC_ADV_DELTALABEL, 148, 126, 40),
    Ltext("~Grabbing priority:", IDC_ADV_GRABLABEL, 10, 112, 80),
    SpinButton(IDC_ADV_GRABCLASS, 94, 110, 40, kAdvancedSpin),
    SpinButton(IDC_ADV_GRABDELTA, 148, 110, 40, kAdvancedSpin),
    Ltext("~Encoder priority:", IDC_ADV_ENCLABEL, 10, 98, 80),
    SpinButton(IDC_ADV_ENCCLASS, 94, 96, 40, kAdvancedSpin),
    SpinButton(IDC_ADV_ENCDELTA, 148, 96, 40, kAdvancedSpin),
    CheckBox("~Automatic priority", IDC_ADV_PRIOAUTO, 10, 84, 100),
    GroupBox("Grabbing o~ptions:", IDC_NONE, 4, 4, 114, 74),
    Ltext("Sector ~burst:", IDC_NONE, 10, 54, 58),
    SpinButton(IDC_ADV_SECBURST, 70, 52, 42, kAdvancedSpin),
    Ltext("Spinup ~delay:", IDC_NONE, 10, 36, 58),
    SpinButton(IDC_ADV_SPINDELAY, 70, 34, 42, kAdvancedSpin),
    Ltext("Sector ~retry:", IDC_NONE, 10, 18, 58),
    SpinButton(IDC_ADV_SECRETRY, 70, 16, 42, kAdvancedSpin),
    AutoCheckBox("~Use de-jittering", IDC_ADV_DEJITTER, 124, 66, 110),
    GroupBox("J~itter options:", IDC_ADV_JITTERGROUP, 122, 4, 114, 58),
    Ltext("~Jitter retry:", IDC_ADV_JITTERLABEL, 128, 36, 56),
    SpinButton(IDC_ADV_JITTRETRY, 186, 34, 44, kAdvancedSpin),
    AutoCheckBox("Con~tinue after fail", IDC_ADV_CONTAFTERFAIL, 128, 14, 104),
};

// --- 306: Files & Dirs, first page ---------------------------------------------

constexpr DlgPresParam kHelpBackground[] = {{.id = PP_BACKGROUNDCOLORINDEX, .ulValue = ULONG(CLR_PALEGRAY)}};

// The help text is a single string, joined from adjacent literals, and its \n marks start the new
// lines. It is the user's list of mnemonics, so it must stay in step with what the patterns
// accept. The preset directory pattern uses just %a and %t, because the text limits %n and %s to
// filenames. Both sample lines start empty.
constexpr DlgControl kFilesControls[] = {
    WithPresParams({.pszClass = WC_MLE,
                    .id = IDC_NONE,
                    .pszText = "Information about mnemonics:\n"
                               "%a - Artist\n"
                               "%t - Title\n"
                               "%n - Number of track (only for filename)\n"
                               "%s - Song name (only for filename)\n"
                               "%c - Mnemonic for CDDB ID",
                    .flStyle = WS_VISIBLE | MLS_READONLY,
                    .x = 4,
                    .y = 100,
                    .cx = 232,
                    .cy = 48},
                   kHelpBackground),
    GroupBox("Directories", IDC_NONE, 4, 36, 232, 62),
    CheckBox("Create Subdirectory for Grabbed CD", IDC_FILES_CREATEDIRS, 10, 78, 160),
    Ltext("Default Directory:", IDC_NONE, 10, 65, 72),
    EntryField("", IDC_FILES_DIRECTORY, 87, 65, 91, 8, ES_READONLY),
    PushButton("~Browse", IDC_FILES_BROWSE, 186, 62, 44),
    Ltext("~Pattern:", IDC_FILES_PATTERNLABEL, 10, 51, 72),
    EntryField("%a - %t", IDC_FILES_DIRPATTERN, 87, 51, 141),
    Ltext("Sample value:", IDC_FILES_SAMPLELABEL, 10, 39, 72),
    WithPresParams(Ltext("", IDC_FILES_DIRSAMPLE, 86, 39, 144), kBlackText),
    GroupBox("Files", IDC_NONE, 4, 2, 232, 32),
    Ltext("~Pattern:", IDC_NONE, 10, 15, 72),
    EntryField("%a - %n - %s", IDC_FILES_FILEPATTERN, 87, 15, 141),
    Ltext("Sample value:", IDC_NONE, 10, 4, 72),
    WithPresParams(Ltext("", IDC_FILES_FILESAMPLE, 86, 4, 144), kBlackText),
};

// --- 308: Files & Dirs, second page ----------------------------------------------

constexpr DlgControl kFiles2Controls[] = {
    GroupBox("Other Filenames & Directories Options", IDC_NONE, 4, 110, 232, 36),
    AutoCheckBox("Replace space with", IDC_FILES2_REPLACE, 10, 120, 90),
    EntryField("", IDC_FILES2_REPLACEWITH, 105, 121, 13),
    GroupBox("Filenames case", IDC_NONE, 4, 48, 114, 58),
    FirstRadio("Don't change", IDC_FILES2_FILES_ASIS, 10, 82, 100),
    Radio("Lower case", IDC_FILES2_FILES_LOWER, 10, 68, 100),
    Radio("Upper case", IDC_FILES2_FILES_UPPER, 10, 54, 100),
    GroupBox("Directories names case", IDC_FILES2_DIRSGROUP, 122, 48, 114, 58),
    FirstRadio("Don't change", IDC_FILES2_DIRS_ASIS, 128, 82, 100),
    Radio("Lower case", IDC_FILES2_DIRS_LOWER, 128, 68, 100),
    Radio("Upper case", IDC_FILES2_DIRS_UPPER, 128, 54, 100),
};

// --- 307: MP3 Options --------------------------------------------------------------

// The bitrates are chosen from the program's list; the qualities are
// numbers 0 to 9, read-only so that only the arrows change them.
constexpr ULONG kListSpin = kFocusStyle | SPBS_MASTER | SPBS_READONLY;
// Building on kListSpin keeps the quality fields read-only like the bitrate fields. The numeric
// flag is added here alone, since the bitrates come from a list and not from a number range.
constexpr ULONG kQualitySpin = kListSpin | SPBS_NUMERICONLY | SPBS_JUSTRIGHT;

// PM forms radio button groups from the order of the controls in the template. The FirstRadio line
// must therefore stay directly ahead of its Radio lines, with no other control put between them.
// The same holds for the radio groups on pages 304 and 308.
constexpr DlgControl kMp3Controls[] = {
    Ltext("MP3 Plugin:", IDC_NONE, 6, 136, 50),
    EntryField("", IDC_MP3_PLUGIN, 61, 136, 115, 8, ES_READONLY),
    PushButton("~Find", IDC_MP3_FIND, 186, 134, 48),
    GroupBox("MP3 Options", IDC_MP3_OPTGROUP, 4, 98, 232, 32),
    FirstRadio("~Mono", IDC_MP3_MONO, 10, 106, 60),
    Radio("~Stereo", IDC_MP3_STEREO, 76, 106, 60),
    Radio("~Joint stereo", IDC_MP3_JOINT, 142, 106, 88),
    AutoCheckBox("~Original", IDC_MP3_ORIGINAL, 10, 84, 80),
    AutoCheckBox("~Copyrighted", IDC_MP3_COPYRIGHT, 100, 84, 80),
    Ltext("Encoder Quality:", IDC_NONE, 6, 68, 70),
    SpinButton(IDC_MP3_ENCQUALITY, 80, 66, 36, kQualitySpin),
    AutoCheckBox("Use variable bitrate rate", IDC_MP3_USEVBR, 6, 52, 120),
    GroupBox("LAME & VBR Options", IDC_MP3_VBRGROUP, 4, 2, 232, 46),
    Ltext("Minimum bitrate:", IDC_MP3_MINLABEL, 10, 26, 66),
    SpinButton(IDC_MP3_MINBITRATE, 80, 24, 36, kListSpin),
    Ltext("Maximum bitrate:", IDC_MP3_MAXLABEL, 124, 26, 66),
    SpinButton(IDC_MP3_MAXBITRATE, 194, 24, 36, kListSpin),
    Ltext("VBR Quality:", IDC_MP3_VBRQLABEL, 10, 8, 66),
    SpinButton(IDC_MP3_VBRQUALITY, 80, 6, 36, kQualitySpin),
    AutoCheckBox("Create VBR Header", IDC_MP3_VBRHEADER, 124, 7, 106),
};

// --- 301: CDDB -----------------------------------------------------------------

// The proxy's controls start disabled: the page enables them while
// "U~se Proxy" is checked.
constexpr DlgControl kCddbControls[] = {
    GroupBox("CDDB Server:", IDC_NONE, 4, 114, 232, 34),
    Ltext("~Address:", IDC_NONE, 10, 124, 40),
    EntryField(DEFAULT_CDDB_SERVER, IDC_CDDBPAGE_SERVER, 55, 124, 97),
    Ltext("~Port:", IDC_NONE, 162, 124, 24),
    SpinButton(IDC_CDDBPAGE_PORT, 188, 122, 42),
    GroupBox("HTTP CDDB Server", IDC_CDDBPAGE_HTTPGROUP, 4, 70, 232, 42),
    Ltext("~Address:", IDC_NONE, 10, 91, 48),
    EntryField(DEFAULT_CDDB_SERVER, IDC_CDDBPAGE_HTTPSERVER, 63, 91, 165),
    Ltext("~Directory:", IDC_NONE, 10, 77, 48),
    EntryField(DEFAULT_CDDB_HTTPDIR, IDC_CDDBPAGE_HTTPDIR, 63, 77, 165),
    AutoCheckBox("Use HTTP CDDB Server", IDC_CDDBPAGE_USEHTTP, 6, 58, 110),
    AutoCheckBox("U~se Proxy", IDC_CDDBPAGE_USEPROXY, 124, 58, 70),
    GroupBox("HTTP Proxy", IDC_CDDBPAGE_PROXYGROUP, 4, 24, 232, 32, WS_DISABLED),
    Ltext("~Address:", IDC_CDDBPAGE_PROXYADDRLABEL, 10, 34, 40, 8, WS_DISABLED),
    EntryField("", IDC_CDDBPAGE_PROXYSERVER, 55, 34, 97, 8, WS_DISABLED),
    Ltext("~Port:", IDC_CDDBPAGE_PROXYPORTLABEL, 162, 34, 24, 8, WS_DISABLED),
    SpinButton(IDC_CDDBPAGE_PROXYPORT, 188, 32, 42, kSpinStyle | WS_DISABLED),
    EntryField("", IDC_CDDBPAGE_CACHEDIR, 9, 10, 167),
    PushButton("~Browse", IDC_CDDBPAGE_BROWSE, 186, 8, 48),
};

// --- 304: MP3 ID3 Tag ------------------------------------------------------------

// Four groups of the same build, two by two: where the tag's text comes
// from, and the text to use for "Use Pattern".
constexpr SHORT kId3GroupCx = 114;
// The lower groups span 2 to 74 and the upper ones 76 to 148, which just fits the page height of
// 150. Across, 4 + 114 = 118 and 122 + 114 = 236 fit the width of 240.
constexpr SHORT kId3GroupCy = 72;

// The six controls of one group. MakeId3Group fills them by position, not by name, so a reordered
// member would silently receive another control.
struct Id3Group {
    DlgControl box, fromCddb, fromPattern, leaveEmpty, label, pattern;
};

// Builds one group with its lower left corner at x, y; all inner positions are offsets from that
// corner. For the title group at 4, 76 the buttons come out at y 122, 110 and 98, and the pattern
// line at 84.
constexpr Id3Group MakeId3Group(const char* title, ULONG group, ULONG firstButton, ULONG label,
                                const char* pattern, SHORT x, SHORT y) {
    // Just three ids are passed in and the others are derived. The second and third buttons take
    // the two ids after firstButton, and the entry field takes the label's id plus 468. The id
    // constants of all four groups must keep these distances, or a control is created under an id
    // the page does not expect.
    return {
        GroupBox(title, group, x, y, kId3GroupCx, kId3GroupCy),
        FirstRadio("Use CDDB Text", firstButton, x + 6, y + 46, 100),
        Radio("Use Pattern", firstButton + 1, x + 6, y + 34, 100),
        Radio("Leave Empty", firstButton + 2, x + 6, y + 22, 100),
        Ltext("Pattern:", label, x + 6, y + 8, 32),
        EntryField(pattern, label + 468, x + 42, y + 8, 63),
    };
}

constexpr Id3Group kId3Title =
    MakeId3Group("Song Title", IDC_ID3_TITLEGROUP, IDC_ID3_TITLE_CDDB, IDC_ID3_TITLE_LABEL, "", 4, 76);
constexpr Id3Group kId3Artist =
    MakeId3Group("Artist", IDC_ID3_ARTISTGROUP, IDC_ID3_ARTIST_CDDB, IDC_ID3_ARTIST_LABEL, "", 122, 76);
constexpr Id3Group kId3Album =
    MakeId3Group("Album", IDC_ID3_ALBUMGROUP, IDC_ID3_ALBUM_CDDB, IDC_ID3_ALBUM_LABEL, "", 4, 2);
// The one group with a preset pattern; the other three start with an empty field.
constexpr Id3Group kId3Comment = MakeId3Group("Comment", IDC_ID3_COMMENTGROUP, IDC_ID3_COMMENT_CDDB,
                                              IDC_ID3_COMMENT_LABEL, "encoded using Ripwell!", 122, 2);

// Flattens the four groups into the single array a template needs: 4 groups of 6 controls make 24.
// It is evaluated at compile time, so a write past the end fails the build. Too few controls would
// pass unnoticed and leave blank entries at the end, so the size must follow any change to
// Id3Group.
constexpr std::array<DlgControl, 24> Id3Controls() {
    std::array<DlgControl, 24> controls{};
    size_t n = 0;
    // The order here and in the inner loop is the order of the controls in the dialog, and so the
    // order in which the Tab key visits them. The album's pattern field, for example, lands at
    // index 2 * 6 + 5 = 17.
    for (const Id3Group& g : {kId3Title, kId3Artist, kId3Album, kId3Comment}) {
        for (const DlgControl& c : {g.box, g.fromCddb, g.fromPattern, g.leaveEmpty, g.label, g.pattern}) {
            controls[n++] = c;
        }
    }
    return controls;
}
// The array needs a name and static storage because Page takes a span, which refers to the
// controls without copying them. A span over the function's temporary result would outlive its
// data.
constexpr std::array<DlgControl, 24> kId3Controls = Id3Controls();

// Builds a page template from what differs between pages. Position and frame flags are not named
// and keep their defaults. The controls passed in must last as long as the template. A null font
// names none, as for the General page.
constexpr DlgTemplate Page(ULONG id, const char* caption, const char* font,
                           std::span<const DlgControl> controls) {
    return {.id = id,
            .flStyle = kPageStyle,
            .pszTitle = caption,
            .cx = kPageCx,
            .cy = kPageCy,
            .pszFont = font,
            .controls = controls};
}

// None of these templates sets WS_VISIBLE in its style, so showing the window is left to the code
// that loads it. Pages 306 and 308 share the caption "Files & Paths", so a page has to be
// identified by id and not by caption.
constexpr DlgTemplate kDialogs[] = {
    {.id = IDD_SETTINGS,
     .flStyle = WS_CLIPSIBLINGS | WS_SAVEBITS,
     .flCreateFlags = FCF_TITLEBAR | FCF_SIZEBORDER,
     .pszTitle = "Settings",
     .x = 20,
     .y = 20,
     .cx = 280,
     .cy = 230,
     .controls = kSettingsControls},
    {.id = IDD_CDROM_INFO,
     .flStyle = WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "CD-ROM Info",
     .x = 40,
     .y = 40,
     .cx = 200,
     .cy = 182,
     .pszFont = "8.Helv",
     .controls = kCdInfoControls},
    Page(IDD_PAGE_GENERAL, "CD-ROM", nullptr, kGeneralControls),
    Page(IDD_PAGE_CDDB, "CDDB", "8.Helv", kCddbControls),
    Page(IDD_PAGE_ID3, "ID3 tag", "8.Helv", kId3Controls),
    Page(IDD_PAGE_ADVANCED, "Advanced", "8.Helv", kAdvancedControls),
    Page(IDD_PAGE_FILES, "Files & Paths", "8.Helv", kFilesControls),
    Page(IDD_PAGE_MP3, "MP3 Options", "8.Helv", kMp3Controls),
    Page(IDD_PAGE_FILES2, "Files & Paths", "8.Helv", kFiles2Controls),
};

}  // namespace

// The span refers to the table above, which has static storage, so it stays valid for the whole
// run. It is the way to reach kDialogs from outside, since the table's own name is local to this
// unit.
const std::span<const DlgTemplate> ResSettingsDialogs = kDialogs;
