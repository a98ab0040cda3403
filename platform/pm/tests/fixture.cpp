/*
 * Supplies the PM tests with the resources and the window class they share. Constant tables
 * describe dialogs, menus and bitmaps, and one resource table gathers them for registration, which
 * happens once per process. A recorder window procedure notes selected messages in a global
 * journal, from which tests read back what a given window received. The fixture's SetUp ties this
 * together: resources first, then the thread's PM setup, then the recorder class, which needs the
 * anchor block.
 */
#include "fixture.h"

#include "os2/pmres.h"
#include "os2/pmtemplates.h"

namespace {

// The arguments run text, id, x, y, width, height, class, style. PM measures upwards from the
// bottom left, so Cancel at y 4 lies below the status text at 26 and the entry field at 40. The
// dialog tests address these three by id.
constexpr DlgControl kCloseControls[] = {
    MakeDlgControl("~Cancel", DID_CANCEL, 10, 4, 50, 14, WC_BUTTON,
                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT),
    MakeDlgControl("", kIdStatus, 8, 26, 120, 8, WC_STATIC, WS_VISIBLE | SS_TEXT),
    MakeDlgControl("", kIdEntry, 8, 40, 100, 8, WC_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP | ES_MARGIN),
};
// The entry field has no ES_MARGIN here, unlike the one in the close dialog.
constexpr DlgControl kChooserControls[] = {
    MakeDlgControl("~OK", DID_OK, 80, 2, 40, 14, WC_BUTTON,
                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT),
    MakeDlgControl("", kIdEntry, 11, 21, 182, 8, WC_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP),
};
// For an SS_BITMAP control the text is a resource id after a '#'. The size of 1 by 1 is nominal,
// as SS_AUTOSIZE fits the control to its bitmap.
constexpr DlgControl kAboutControls[] = {
    MakeDlgControl("#1403", kIdPicture, 10, 30, 1, 1, WC_STATIC, WS_VISIBLE | SS_BITMAP | SS_AUTOSIZE),
    MakeDlgControl("Ripwell", 462, 2, 14, 100, 8, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_CENTER),
    MakeDlgControl("A CD ripper", 463, 2, 4, 100, 8, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_CENTER),
};
// Covers static controls in their variants: left, centred and right-aligned text, a disabled line,
// a group box, and a bitmap control whose empty text names no picture.
constexpr DlgControl kInfoControls[] = {
    MakeDlgControl("About Drive", 65535, 4, 20, 200, 100, WC_STATIC, WS_VISIBLE | SS_GROUPBOX),
    MakeDlgControl("Can read raw & cooked sectors:", 401, 8, 100, 150, 8, WC_STATIC,
                   WS_VISIBLE | SS_TEXT | DT_LEFT),
    MakeDlgControl("", 418, 170, 100, 8, 8, WC_STATIC, WS_VISIBLE | SS_BITMAP),
    MakeDlgControl("CD-ROM", 400, 8, 110, 150, 8, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_CENTER),
    MakeDlgControl("Support CDDA transfer", 409, 8, 90, 150, 8, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_RIGHT),
    MakeDlgControl("Now playing audio", 410, 8, 30, 150, 8, WC_STATIC,
                   WS_VISIBLE | WS_DISABLED | SS_TEXT | DT_LEFT),
};
// Order matters. A radio group runs from one WS_GROUP control to the next, so 1124 to 1126 form
// one group and 1127 to 1129 another: choosing 1125 clears 1124 but leaves 1127 alone. Without
// WS_GROUP on 1127 the six would act as one. Of the check boxes, 1212 toggles itself when clicked,
// while 1211 leaves that to its owner.
constexpr DlgControl kPageControls[] = {
    MakeDlgControl("~Automatic priority", 1211, 4, 120, 100, 10, WC_BUTTON,
                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_CHECKBOX),
    MakeDlgControl("~Use de-jittering", 1212, 4, 108, 100, 10, WC_BUTTON,
                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX),
    MakeDlgControl("Filenames case", 65535, 2, 60, 90, 44, WC_STATIC, WS_VISIBLE | SS_GROUPBOX),
    MakeDlgControl("Don't change", 1124, 4, 86, 80, 10, WC_BUTTON,
                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON),
    MakeDlgControl("Lower case", 1125, 4, 76, 80, 10, WC_BUTTON, WS_VISIBLE | BS_AUTORADIOBUTTON),
    MakeDlgControl("Upper case", 1126, 4, 66, 80, 10, WC_BUTTON, WS_VISIBLE | BS_AUTORADIOBUTTON),
    MakeDlgControl("Directories names case", 108, 100, 60, 90, 44, WC_STATIC, WS_VISIBLE | SS_GROUPBOX),
    MakeDlgControl("Don't change", 1127, 104, 86, 80, 10, WC_BUTTON,
                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON),
    MakeDlgControl("Lower case", 1128, 104, 76, 80, 10, WC_BUTTON, WS_VISIBLE | BS_AUTORADIOBUTTON),
    MakeDlgControl("Upper case", 1129, 104, 66, 80, 10, WC_BUTTON, WS_VISIBLE | BS_AUTORADIOBUTTON),
    MakeDlgControl("Sample", 910, 4, 40, 50, 8, WC_ENTRYFIELD,
                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MARGIN | ES_AUTOSCROLL),
    MakeDlgControl("C:\\RIP", 916, 4, 28, 100, 8, WC_ENTRYFIELD,
                   WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_READONLY),
    MakeDlgControl("~Test", 501, 4, 4, 40, 14, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON),
    MakeDlgControl("~Find", 514, 50, 4, 40, 14, WC_BUTTON,
                   WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT),
};
// The notebook comes first and so leads the tab order, ahead of OK and Cancel.
constexpr DlgControl kBookControls[] = {
    MakeDlgControl("", kIdNotebook, 4, 20, 272, 196, WC_NOTEBOOK,
                   WS_VISIBLE | WS_TABSTOP | BKS_TABBEDDIALOG | BKS_MAJORTABTOP | BKS_BACKPAGESTR),
    MakeDlgControl("~OK", DID_OK, 85, 3, 50, 14, WC_BUTTON,
                   WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT),
    MakeDlgControl("~Cancel", DID_CANCEL, 137, 3, 50, 14, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON),
};
constexpr DlgControl kBookPageControls[] = {
    MakeDlgControl("", kIdEntry, 8, 100, 100, 8, WC_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP | ES_MARGIN),
};
// The list lies inside the group box: the box spans 5 to 199 across and 18 to 110 up, the list 11
// to 193 and 21 to 101. OK is a plain push button here, not the default one as in the chooser.
constexpr DlgControl kMatchesControls[] = {
    MakeDlgControl("", 65535, 5, 18, 194, 92, WC_STATIC, WS_VISIBLE | SS_GROUPBOX),
    MakeDlgControl("~OK", DID_OK, 80, 2, 40, 14, WC_BUTTON,
                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON),
    MakeDlgControl("", kIdMatchList, 11, 21, 182, 80, WC_LISTBOX, WS_VISIBLE | WS_TABSTOP | WS_GROUP),
};
// Common to the four spin buttons below, which differ in the bits added to it: digits only,
// read-only, both, and the justification. SPBS_MASTER gives each one its own arrows.
constexpr ULONG kSpinStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | SPBS_MASTER;
// The combo box's height of 62 covers its opened list too, not just the closed field.
constexpr DlgControl kListsControls[] = {
    MakeDlgControl(kHelpText, kIdHelpText, 4, 100, 232, 48, WC_MLE, WS_VISIBLE | MLS_READONLY),
    MakeDlgControl("Searching...", 600, 48, 40, 130, 62, WC_COMBOBOX,
                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST),
    MakeDlgControl("", 1301, 4, 20, 40, 12, WC_SPINBUTTON, kSpinStyle | SPBS_NUMERICONLY | SPBS_JUSTLEFT),
    MakeDlgControl("", 1300, 50, 20, 42, 12, WC_SPINBUTTON, kSpinStyle | SPBS_NUMERICONLY),
    MakeDlgControl("", 1311, 100, 20, 36, 12, WC_SPINBUTTON, kSpinStyle | SPBS_READONLY),
    MakeDlgControl("", 1314, 140, 20, 36, 12, WC_SPINBUTTON,
                   kSpinStyle | SPBS_READONLY | SPBS_NUMERICONLY | SPBS_JUSTRIGHT),
    MakeDlgControl("Sample", 910, 4, 4, 100, 11, WC_ENTRYFIELD,
                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MARGIN),
};
// Contrasts labels by their tilde: 1600 and 1603 have one along with DT_MNEMONIC, 1604 has one
// without that style, and 1601 has none. Evening out the styles would lose a case.
constexpr DlgControl kLabelsControls[] = {
    MakeDlgControl("~Username:", 1600, 4, 80, 60, 8, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_MNEMONIC),
    MakeDlgControl("Sample value:", 1601, 4, 70, 60, 8, WC_STATIC, WS_VISIBLE | SS_TEXT),
    MakeDlgControl("", 1602, 70, 80, 100, 8, WC_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP | ES_MARGIN),
    MakeDlgControl("~Network:", 1603, 2, 20, 180, 40, WC_STATIC, WS_VISIBLE | SS_GROUPBOX | DT_MNEMONIC),
    MakeDlgControl("~Hostname:", 1604, 4, 30, 60, 8, WC_STATIC, WS_VISIBLE | SS_TEXT),
    MakeDlgControl("", 1605, 70, 30, 100, 8, WC_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP | ES_MARGIN),
    MakeDlgControl("~OK", DID_OK, 4, 4, 40, 14, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON),
};
// The arguments run title, id, x, y, width, height, style, frame flags, controls and, for the info
// dialog alone, a font in PM's size.face form. The chooser and the matches dialog share a title,
// so a search by title cannot tell them apart. The about dialog has no title and, like the
// notebook page, no frame controls.
constexpr DlgTemplate kDialogs[] = {
    MakeDlgTemplate("Close test", kDlgClose, 10, 10, 140, 60, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
                    kCloseControls),
    MakeDlgTemplate(kChooserTitle, kDlgChooser, 96, 41, 203, 110, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
                    kChooserControls),
    MakeDlgTemplate(nullptr, kDlgAbout, 100, 100, 104, 50, FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS, 0,
                    kAboutControls),
    MakeDlgTemplate("CD-ROM Info", kDlgInfo, 20, 20, 210, 130, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
                    kInfoControls, "8.Helv"),
    MakeDlgTemplate("Settings page", kDlgPage, 20, 20, 200, 136, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
                    kPageControls),
    MakeDlgTemplate("Settings", kDlgBook, 40, 40, 280, 220, FS_SIZEBORDER, FCF_TITLEBAR | FCF_SIZEBORDER,
                    kBookControls),
    MakeDlgTemplate("Page", kDlgBookPage, 0, 0, 240, 150, WS_CLIPSIBLINGS | WS_SAVEBITS, 0,
                    kBookPageControls),
    MakeDlgTemplate(kChooserTitle, kDlgMatches, 96, 41, 203, 122, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
                    kMatchesControls),
    MakeDlgTemplate("Lists page", kDlgLists, 20, 20, 240, 160, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
                    kListsControls),
    MakeDlgTemplate("Labels page", kDlgLabels, 20, 20, 200, 100, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
                    kLabelsControls),
};
// Maps the characters used in the rows below to RGB colours: '#' is black and '.' is white.
constexpr ImageColor kTwoColours[] = {{'#', 0x000000}, {'.', 0xFFFFFF}};
// Four strings of six characters, matching cx 6 and cy 4 in kBitmaps; a change here has to be made
// there as well. The picture reads the same upside down, so it cannot reveal a mix-up in row
// order.
constexpr const char* kPictureRows[] = {"##..##", "#....#", "#....#", "##..##"};
// Not symmetric from top to bottom: flipped, the black pixels move to the other diagonal.
constexpr const char* kLightRows[] = {"#.", ".#"};
constexpr ImageTemplate kBitmaps[] = {
    {.id = kBitmapPicture, .cx = 6, .cy = 4, .palette = kTwoColours, .rows = kPictureRows},
    {.id = kBitmapLight, .cx = 2, .cy = 2, .palette = kTwoColours, .rows = kLightRows},
};
// The separator carries neither id nor text, so it cannot be addressed by id as the two items
// around it can.
constexpr MenuItemTemplate kFile[] = {
    {.id = 505, .pszText = "~Settings...", .afStyle = MIS_TEXT},
    {.afStyle = MIS_SEPARATOR},
    {.id = 703, .pszText = "E~xit", .afStyle = MIS_TEXT},
};
constexpr MenuItemTemplate kHelp[] = {{.id = 700, .pszText = "~Product information", .afStyle = MIS_TEXT}};
// Both entries have empty texts and are known by id, 701 and 704, with the menus defined above
// hanging from them.
constexpr MenuItemTemplate kBar[] = {
    {.id = 701, .pszText = "", .afStyle = MIS_TEXT | MIS_SUBMENU, .submenu = kFile},
    {.id = 704, .pszText = "", .afStyle = MIS_TEXT | MIS_SUBMENU, .submenu = kHelp},
};
// One item starts checked, one plain and one disabled, so each of these states is there from the
// start.
constexpr MenuItemTemplate kPopup[] = {
    {.id = 720, .pszText = "Detail View", .afStyle = MIS_TEXT, .afAttribute = MIA_CHECKED},
    {.id = 730, .pszText = "Icon View", .afStyle = MIS_TEXT},
    {.id = 707, .pszText = "MP3", .afStyle = MIS_TEXT, .afAttribute = MIA_DISABLED},
};
constexpr MenuTemplate kMenus[] = {{.id = kMenuBar, .items = kBar}, {.id = kMenuPopup, .items = kPopup}};
// What UseTestResources registers; a dialog, menu or bitmap left out of the arrays it names is not
// registered with it.
constexpr Os2ResourceTable kTable = {.dialogs = kDialogs, .menus = kMenus, .bitmaps = kBitmaps};

os2test::Journal<Received> gReceived;

// Notes the listed messages before acting on them, then passes everything except WM_USER + 1 to
// the default procedure. A message missing from the list is still handled but leaves no entry, so
// a test that waits for a new kind has to add it here.
MRESULT RecorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER || msg == WM_COMMAND || msg == WM_CONTROL || msg == WM_TIMER || msg == WM_MENUEND ||
        msg == WM_INITMENU || msg == WM_SIZE || msg == WM_ENABLE || msg == WM_DESTROY || msg == WM_USER + 1 ||
        msg == WM_ACTIVATE || msg == WM_SETFOCUS || msg == WM_BUTTON1DOWN || msg == WM_BUTTON1UP ||
        msg == WM_CHAR) {
        // Only the first parameter is kept, as a number; mp2 is not recorded.
        gReceived.Add({hwnd, msg, LONGFROMMP(mp1)});
    }
    // Gives a sender a reply it can check: 21 in mp1 comes back as 42.
    if (msg == WM_USER + 1) return MRFROMLONG(LONGFROMMP(mp1) * 2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void UseTestResources() {
    // The static's initializer runs once, even with several threads calling, and later calls reuse
    // its result. A failed registration is therefore not tried again and fails every test that
    // comes here.
    static const bool done = [] { return Os2RegisterProgramResources(&kTable) == 0; }();
    ASSERT_TRUE(done);
}

void RegisterRecorder(HAB hab) {
    // The final argument reserves eight bytes of window data for each recorder window. The
    // assertion macro returns without a value, which is why this function and the one above are
    // void.
    ASSERT_TRUE(WinRegisterClass(hab, kRecorderClass, RecorderProc, 0, 8));
}

std::vector<Received> ReceivedBy(HWND hwnd) {
    return gReceived.By(hwnd);
}

void PmTest::SetUp() {
    UseTestResources();
    PmThreadTest::SetUp();
    // A failed ASSERT leaves just the function it stands in, so control comes back here even when
    // the resources or the base setup failed. Stopping now keeps the class from being registered
    // with an anchor block that may not have been set.
    if (HasFatalFailure()) return;
    RegisterRecorder(hab);
}
