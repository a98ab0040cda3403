// The dialog templates: every one the program loads is there once, and each
// lays out as a display will draw it: controls inside the dialog and clear
// of its title bar, none over another, every member of a group box inside
// it, every text wide and tall enough, radio buttons grouped as the pages
// read them. Those whose control classes exist load with WinLoadDlg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os2/errors.h"
#include "os2/pmres.h"
#include "os2/pmwin.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "resources/resource_tables.h"
#include "resources/template_helpers.h"
#include "support/pmthread.h"

namespace {

// Pixels per dialog unit.
constexpr LONG kUnitX = FONT_CELL_CX / 4;
constexpr LONG kUnitY = FONT_CELL_CY / 8;
// What a frame takes from its dialog, in units: a border and a title bar
// (a character cell and 4 pixels high).
constexpr int kBorder = 2;
constexpr int kTitleBar = (FONT_CELL_CY + 4 + kUnitY - 1) / kUnitY;
// A group box's title runs along its top edge.
constexpr int kGroupTitle = 8;
// Text needs an average character (4 units) per character across and a
// character cell (8 units) up; check and radio buttons also draw their box,
// push buttons their bevel.
constexpr int kCharCx = 4;
constexpr int kLineCy = 8;
constexpr int kIndicatorCx = 10;
constexpr int kBevelCx = 8;

// The writing dialog's controls keep the layout they have always had, unit
// for unit: its Cancel touches the border and its texts are 6 units high.
constexpr ULONG kLayoutOfOld[] = {IDD_WRITING};

struct Rect {
    int x0, y0, x1, y1;
    bool Overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Inside(const Rect& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};

std::string Describe(const DlgTemplate& d, const DlgControl& c) {
    return "dialog " + std::to_string(d.id) + ", control " + std::to_string(c.id) + " \"" +
           (c.pszText ? c.pszText : "") + "\"";
}

bool Is(const DlgControl& c, const char* cls) {
    return std::strcmp(c.pszClass, cls) == 0;
}

bool IsGroupBox(const DlgControl& c) {
    return Is(c, WC_STATIC) && (c.flStyle & 0x000F) == SS_GROUPBOX;
}

bool IsRadio(const DlgControl& c) {
    ULONG kind = c.flStyle & BS_PRIMARYSTYLES;
    return Is(c, WC_BUTTON) && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
}

// What the control covers when the dialog is shown: a combo box's window
// also holds its list, which drops down over what lies below only while it
// is open.
Rect Visible(const DlgControl& c) {
    int top = c.y + c.cy;
    int bottom = Is(c, WC_COMBOBOX) ? top - restpl::kComboLineCy : c.y;
    return {c.x, bottom, c.x + c.cx, top};
}

bool LayoutOfOld(ULONG id) {
    return std::find(std::begin(kLayoutOfOld), std::end(kLayoutOfOld), id) != std::end(kLayoutOfOld);
}

std::span<const DlgTemplate> Dialogs() {
    return ResProgramResources()->dialogs;
}

// The templates laid out here, with the layout rules below in mind.
std::vector<DlgTemplate> LaidOutHere() {
    std::vector<DlgTemplate> all(ResSettingsDialogs.begin(), ResSettingsDialogs.end());
    all.insert(all.end(), ResShellDialogs.begin(), ResShellDialogs.end());
    all.insert(all.end(), ResCddbDialogs.begin(), ResCddbDialogs.end());
    return all;
}

const DlgTemplate* FindDialog(ULONG id) {
    for (const DlgTemplate& d : Dialogs()) {
        if (d.id == id) return &d;
    }
    return nullptr;
}

TEST(DialogTemplates, EveryDialogOnceWithKnownClassesAndUniqueIds) {
    const std::set<ULONG> expected = {IDD_SETTINGS,     IDD_CDROM_INFO, IDD_WRITING,     IDD_ABOUT,
                                      IDD_PAGE_GENERAL, IDD_PAGE_CDDB,  IDD_PAGE_ID3,    IDD_PAGE_ADVANCED,
                                      IDD_PAGE_FILES,   IDD_PAGE_MP3,   IDD_PAGE_FILES2, IDD_CDDB_LOOKUP,
                                      IDD_CDDB_MATCHES};
    const std::set<std::string> classes = {WC_STATIC,    WC_BUTTON,    WC_ENTRYFIELD, WC_COMBOBOX,
                                           WC_LISTBOX,   WC_MLE,       WC_SPINBUTTON, WC_NOTEBOOK,
                                           WC_CONTAINER, WC_WINBUTTON, WC_STATUS,     WC_PROGRESSBAR};
    std::map<ULONG, int> seen;
    for (const DlgTemplate& d : Dialogs()) {
        ++seen[d.id];
        std::set<ULONG> ids;
        for (const DlgControl& c : d.controls) {
            ASSERT_NE(c.pszClass, nullptr) << d.id;
            EXPECT_TRUE(classes.contains(c.pszClass)) << Describe(d, c) << ": class " << c.pszClass;
            if (c.id != IDC_NONE) {
                EXPECT_TRUE(ids.insert(c.id).second) << Describe(d, c) << ": id used twice";
            }
        }
    }
    for (ULONG id : expected) EXPECT_EQ(seen[id], 1) << "dialog " << id;
}

TEST(DialogTemplates, ControlsLieInsideTheDialogAndClearOfEachOther) {
    for (const DlgTemplate& d : LaidOutHere()) {
        bool framed = d.flCreateFlags != 0 || (d.flStyle & (FS_DLGBORDER | FS_SIZEBORDER | FS_BORDER));
        int border = framed && !LayoutOfOld(d.id) ? kBorder : 0;
        int title = (d.flCreateFlags & FCF_TITLEBAR) ? kTitleBar : 0;
        const Rect area{border, border, d.cx - border, d.cy - border - title};
        for (const DlgControl& c : d.controls)
            EXPECT_TRUE(Visible(c).Inside(area)) << Describe(d, c) << " lies outside the dialog's area";

        for (size_t i = 0; i < d.controls.size(); ++i) {
            for (size_t j = i + 1; j < d.controls.size(); ++j) {
                const DlgControl& a = d.controls[i];
                const DlgControl& b = d.controls[j];
                Rect ra = Visible(a), rb = Visible(b);
                if (!ra.Overlaps(rb)) continue;
                // Overlapping is right only for a group box and what it
                // holds: inside it, below its title.
                auto holds = [](const DlgControl& group, const Rect& member) {
                    Rect inner = Visible(group);
                    inner.y1 -= kGroupTitle;
                    return IsGroupBox(group) && member.Inside(inner);
                };
                EXPECT_TRUE(holds(a, rb) || holds(b, ra))
                    << Describe(d, a) << " overlaps control " << b.id << " \"" << b.pszText << "\"";
            }
        }
    }
}

TEST(DialogTemplates, TextsFitTheirControls) {
    for (const DlgTemplate& d : Dialogs()) {
        for (const DlgControl& c : d.controls) {
            std::string text = c.pszText ? c.pszText : "";
            text.erase(std::remove(text.begin(), text.end(), '~'), text.end());
            if (Is(c, WC_MLE)) {
                int lines = 0;
                for (size_t from = 0; from <= text.size(); ++lines) {
                    size_t end = std::min(text.find('\n', from), text.size());
                    EXPECT_LE(int(end - from) * kCharCx, c.cx) << Describe(d, c) << ": line " << lines + 1;
                    from = end + 1;
                }
                EXPECT_LE(lines * kLineCy, c.cy) << Describe(d, c);
                continue;
            }
            int extra;
            if (IsRadio(c) || (Is(c, WC_BUTTON) && (c.flStyle & BS_PRIMARYSTYLES) != BS_PUSHBUTTON))
                extra = kIndicatorCx;
            else if (Is(c, WC_BUTTON) || Is(c, WC_WINBUTTON))
                extra = kBevelCx;
            else if (IsGroupBox(c))
                extra = kBevelCx;
            else if (Is(c, WC_STATIC) && (c.flStyle & 0x000F) == SS_TEXT)
                extra = 0;
            else
                continue;  // fields, lists and pictures show what the program puts in them
            EXPECT_LE(int(text.size()) * kCharCx + extra, c.cx) << Describe(d, c) << " is too narrow";
            if (!LayoutOfOld(d.id) && !IsGroupBox(c)) {
                EXPECT_GE(c.cy, kLineCy) << Describe(d, c) << " is too low";
            }
        }
    }
}

// The pages store "the checked button of a group" and check one button of a
// group, so a group must hold its own buttons and no others. A group runs
// from a control that starts one (WS_GROUP) to the next.
TEST(DialogTemplates, RadioButtonsFormTheGroupsThePagesRead) {
    const std::map<ULONG, std::vector<std::vector<ULONG>>> expected = {
        {IDD_PAGE_FILES2, {{1124, 1125, 1126}, {1127, 1128, 1129}}},
        {IDD_PAGE_MP3, {{1229, 1230, 1231}}},
        {IDD_PAGE_ID3, {{1216, 1217, 1218}, {1219, 1220, 1221}, {1222, 1223, 1224}, {1225, 1226, 1227}}},
    };
    for (const DlgTemplate& d : Dialogs()) {
        std::vector<std::vector<ULONG>> groups;
        bool open = false;
        for (const DlgControl& c : d.controls) {
            if (c.flStyle & WS_GROUP) open = false;
            if (!IsRadio(c)) continue;
            if (!open) groups.emplace_back();
            open = true;
            groups.back().push_back(c.id);
        }
        auto it = expected.find(d.id);
        EXPECT_EQ(groups, it == expected.end() ? std::vector<std::vector<ULONG>>{} : it->second)
            << "dialog " << d.id;
    }
}

class DialogLoad : public os2test::PmThreadTest {
  protected:
    void SetUp() override {
        PmThreadTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ResRegisterProgramResources(), NO_ERROR);
        ASSERT_TRUE(PanelkitRegisterClasses(hab));
    }
    void TearDown() override {
        for (HWND dlg : dialogs_) WinDestroyWindow(dlg);
        PmThreadTest::TearDown();
    }
    HWND Load(ULONG id) {
        HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, id, nullptr);
        if (dlg) dialogs_.push_back(dlg);
        return dlg;
    }
    static bool Checked(HWND dlg, ULONG id) {
        return SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, nullptr, nullptr)) != 0;
    }
    std::vector<HWND> dialogs_;
};

// The dialogs whose every class the window manager and the controls
// library have today; the settings dialog joins once the notebook is in.
TEST_F(DialogLoad, LoadsEveryControlWhereTheTemplatePutsIt) {
    for (ULONG id : {IDD_ABOUT, IDD_PAGE_ID3, IDD_PAGE_FILES2, IDD_CDROM_INFO, IDD_WRITING, IDD_PAGE_GENERAL,
                     IDD_PAGE_CDDB, IDD_PAGE_ADVANCED, IDD_PAGE_FILES, IDD_PAGE_MP3, IDD_CDDB_LOOKUP,
                     IDD_CDDB_MATCHES, IDD_SETTINGS}) {
        const DlgTemplate* t = FindDialog(id);
        ASSERT_NE(t, nullptr) << id;
        HWND dlg = Load(id);
        ASSERT_NE(dlg, 0u) << "dialog " << id;
        for (const DlgControl& c : t->controls) {
            if (c.id == IDC_NONE) continue;
            HWND h = WinWindowFromID(dlg, c.id);
            ASSERT_NE(h, 0u) << Describe(*t, c);
            EXPECT_EQ(WinIsWindowEnabled(h) != FALSE, !(c.flStyle & WS_DISABLED)) << Describe(*t, c);
            if (Is(c, WC_STATIC) && (c.flStyle & SS_AUTOSIZE)) continue;  // takes its picture's size
            // A field's margin lies around the template's rectangle.
            LONG in = Is(c, WC_ENTRYFIELD) && (c.flStyle & ES_MARGIN) ? -ENTRYFIELD_MARGIN : 0;
            SWP swp{};
            WinQueryWindowPos(h, &swp);
            EXPECT_EQ(swp.x, c.x * kUnitX + in) << Describe(*t, c);
            EXPECT_EQ(swp.y, c.y * kUnitY + in) << Describe(*t, c);
            EXPECT_EQ(swp.cx, c.cx * kUnitX - 2 * in) << Describe(*t, c);
            EXPECT_EQ(swp.cy, c.cy * kUnitY - 2 * in) << Describe(*t, c);
        }
    }
}

TEST_F(DialogLoad, AboutShowsTheProgramsPictureAtItsSize) {
    HWND dlg = Load(IDD_ABOUT);
    ASSERT_NE(dlg, 0u);
    EXPECT_TRUE(WinIsWindowVisible(dlg));  // the splash shows without being run
    HWND picture = WinWindowFromID(dlg, IDC_ABOUT_PICTURE);
    auto hbm = HBITMAP(LONGFROMMR(WinSendMsg(picture, SM_QUERYHANDLE, nullptr, nullptr)));
    ASSERT_NE(hbm, NULLHANDLE);
    BITMAPINFOHEADER2 info{};
    info.cbFix = 16;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &info));
    SWP swp{};
    WinQueryWindowPos(picture, &swp);
    EXPECT_EQ(swp.cx, LONG(info.cx));
    EXPECT_EQ(swp.cy, LONG(info.cy));
    // The template already has the size its procedure gives it: the picture
    // + 20 pixels across, + 60 up.
    WinQueryWindowPos(dlg, &swp);
    EXPECT_EQ(swp.cx, LONG(info.cx) + 20);
    EXPECT_EQ(swp.cy, LONG(info.cy) + 60);
}

// A click checks one button of its own group and leaves the other groups of
// the page as they were.
TEST_F(DialogLoad, ClicksCheckOneButtonPerGroup) {
    struct Case {
        ULONG dialog;
        std::vector<ULONG> clicks;
        std::vector<ULONG> checked;  // afterwards, of all the page's radio buttons
    } cases[] = {
        {IDD_PAGE_FILES2, {1126, 1128}, {1126, 1128}},
        {IDD_PAGE_FILES2, {1126, 1128, 1124}, {1124, 1128}},
        {IDD_PAGE_ID3, {1217, 1220, 1223, 1226}, {1217, 1220, 1223, 1226}},
        {IDD_PAGE_ID3, {1217, 1221, 1218, 1225}, {1218, 1221, 1225}},
    };
    for (const Case& k : cases) {
        HWND dlg = Load(k.dialog);
        ASSERT_NE(dlg, 0u);
        WinShowWindow(dlg, TRUE);
        for (ULONG id : k.clicks) ASSERT_TRUE(pmtest::ClickId(dlg, id)) << id;
        std::vector<ULONG> checked;
        for (const DlgControl& c : FindDialog(k.dialog)->controls) {
            if (IsRadio(c) && Checked(dlg, c.id)) checked.push_back(c.id);
        }
        EXPECT_EQ(checked, k.checked) << "dialog " << k.dialog;
    }
}

}  // namespace
