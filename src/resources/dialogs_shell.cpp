// The main window's dialogs: 204, the progress of writing tracks, and 207,
// the program's picture that serves as the splash and as the About box.
#include "os2/pmgpi.h"
#include "resources/resource_tables.h"
#include "resources/template_helpers.h"

namespace {

using namespace restpl;

// 204: the controls keep the program's own layout of old, unit for unit.
// The dialog is 12 units taller than it was (88, not 76), so that its title
// bar, drawn inside the frame's top, leaves "Song name:" and "Sector:" in
// sight. The labels and value fields are plain visible statics that start
// a group each (0x80010001); the five value fields are drawn in black.
constexpr ULONG kWriteTextStyle = WS_VISIBLE | WS_GROUP | SS_TEXT;
static_assert(kWriteTextStyle == 0x80010001);
constexpr ULONG kWriteFrameStyle = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER;
static_assert(kWriteFrameStyle == 0x94000080);
constexpr ULONG kProgressStyle = WS_VISIBLE | WS_GROUP | 0x0012;
static_assert(kProgressStyle == 0x80010012);
constexpr DlgPresParam kBlackText[] = {{.id = PP_FOREGROUNDCOLORINDEX, .ulValue = ULONG(CLR_BLACK)}};

constexpr DlgControl WriteText(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx) {
    return {.pszClass = WC_STATIC,
            .id = id,
            .pszText = text,
            .flStyle = kWriteTextStyle,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = 6};
}

constexpr DlgControl WriteValue(ULONG id, SHORT y, SHORT cx) {
    return WithPresParams(WriteText("", id, 57, y, cx), kBlackText);
}

constexpr DlgControl kWritingControls[] = {
    WinButton("~Cancel", DID_CANCEL, 108, 1, 50, 14),
    WriteText("Song name:", IDC_NONE, 7, 68, 50),
    WriteValue(IDC_WRITE_SONG, 68, 200),
    WriteText("Sector:", IDC_NONE, 7, 60, 50),
    WriteValue(IDC_WRITE_SECTOR, 60, 100),
    WriteText("Speed:", IDC_NONE, 7, 52, 50),
    WriteValue(IDC_WRITE_SPEED, 52, 100),
    WriteText("Time:", IDC_NONE, 7, 44, 50),
    WriteValue(IDC_WRITE_TIME, 44, 100),
    WriteText("ETA:", IDC_NONE, 7, 36, 50),
    WriteValue(IDC_WRITE_ETA, 36, 100),
    {.pszClass = WC_PROGRESSBAR,
     .id = IDC_WRITE_PROGRESS,
     .pszText = "",
     .flStyle = kProgressStyle,
     .x = 7,
     .y = 23,
     .cx = 243,
     .cy = 10},
};

// 207: the picture (bitmap 1403, 320 x 128 pixels) over two centred credit
// lines. Its procedure sizes the dialog to the picture + 20 and + 60
// pixels and the lines to the picture's width less their x; the template
// already has those sizes, so the dialog reads the same before it runs.
constexpr DlgControl kAboutControls[] = {
    Picture("#1403", IDC_ABOUT_PICTURE, 5, 25, 160, 64, SS_AUTOSIZE),
    Ctext("Ripwell 2.0 (Release candidate #2.01)", IDC_ABOUT_LINE1, 5, 14, 155),
    Ctext("Copyright (c) the Ripwell developers", IDC_ABOUT_LINE2, 5, 4, 155),
};

constexpr DlgTemplate kDialogs[] = {
    {.id = IDD_WRITING,
     .flStyle = kWriteFrameStyle,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "Writing track",
     .x = 10,
     .y = 66,
     .cx = 260,
     .cy = 88,
     .controls = kWritingControls},
    {.id = IDD_ABOUT,
     .flStyle = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER,
     .pszTitle = "",
     .cx = 170,
     .cy = 94,
     .pszFont = "8.Helv",
     .controls = kAboutControls},
};

}  // namespace

const std::span<const DlgTemplate> ResShellDialogs = kDialogs;
