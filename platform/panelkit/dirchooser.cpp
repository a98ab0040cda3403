// The directory chooser (the library's ordinal 4): a modal dialog of the
// window manager that shows one directory's subdirectories, read through
// the kernel, and lets the user go into them, up, and choose one. It makes
// no directories. Its list is a control of its own whose state copy
// (DirChooserSnapshot) is what a display draws.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kernel/find.h"
#include "kernel/paths.h"
#include "os2/dosfile.h"
#include "os2/pmgpi.h"
#include "os2/pmstdctl.h"
#include "panelkit/classes.h"
#include "panelkit/panelkit.h"
#include "pm/controls/control.h"
#include "pm/dialog.h"
#include "pm/frame.h"
#include "pm/pminput.h"

namespace os2::panelkit {
namespace {

using namespace os2::pm;

constexpr char kListClass[] = "PanelkitDirList";
constexpr char kTitle[] = "Choose Directory";
constexpr ULONG kIdPath = 0x0101;
constexpr ULONG kIdList = 0x0102;
// The list tells the chooser that the user opened an entry.
constexpr USHORT kOpened = 1;
// An OS/2 path holds at most 259 characters.
constexpr size_t kMaxPath = 259;
constexpr LONG kRowCy = FONT_CELL_CY;

// Where a directory entry leads: "C:\" + "a" is "C:\a", "C:\a" + "b" is
// "C:\a\b".
std::string Child(const std::string& dir, const std::string& name) {
    return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

// "C:\a\b" -> "C:\a", "C:\a" -> "C:\"; the root has none ("").
std::string Parent(const std::string& dir) {
    size_t cut = dir.find_last_of('\\');
    if (cut == std::string::npos || cut + 1 == dir.size()) return {};
    return cut <= 2 ? dir.substr(0, 3) : dir.substr(0, cut);
}

// Names as a user looks for them: letters without regard to case.
std::string Folded(const std::string& s) {
    std::string f = s;
    for (char& c : f) c = char(std::tolower(static_cast<unsigned char>(c)));
    return f;
}

bool Before(const std::string& a, const std::string& b) {
    std::string fa = Folded(a), fb = Folded(b);
    return fa != fb ? fa < fb : a < b;
}

struct DirListState final : ControlState {
    std::string directory;
    std::vector<std::string> entries;
    LONG selected = -1;
    LONG top = 0;
    bool opening = false;
    ULONG error = 0;
    std::string pending;  // the entry opened, until the chooser has gone there

    LONG Rows(const Window& w) const { return std::max<LONG>(w.cy / kRowCy, 1); }
    void Select(Window& w, LONG index) {
        selected = index;
        if (index >= 0 && index < top) top = index;
        if (index >= top + Rows(w)) top = index - Rows(w) + 1;
        LockedNotify(w.handle, ChangeKind::ControlState);
    }
    bool Open(Window& w, LONG index) {
        Select(w, index);
        pending = entries[size_t(index)];
        opening = true;
        error = 0;
        return LockedNotifyOwner(w, kOpened);
    }

    Handled Click(Window& w, POINTL at) override {
        LONG row = top + (w.cy - 1 - at.y) / kRowCy;
        if (at.y >= 0 && at.y < w.cy && row >= 0 && row < LONG(entries.size())) Select(w, row);
        return Handled::Yes;
    }
    // The arrows move the selection, as in a list box; the first one
    // selects the first entry shown. Enter goes into the selected entry
    // (without one it presses the dialog's OK); Backspace goes up.
    Handled Key(Window& w, USHORT vk, char) override {
        if ((vk == VK_UP || vk == VK_DOWN) && !entries.empty()) {
            LONG to = selected < 0 ? top : selected + (vk == VK_UP ? -1 : 1);
            Select(w, std::clamp<LONG>(to, 0, LONG(entries.size()) - 1));
            return Handled::Yes;
        }
        LONG index = -1;
        if ((vk == VK_ENTER || vk == VK_NEWLINE) && selected >= 0) index = selected;
        if (vk == VK_BACKSPACE && !entries.empty() && entries[0] == "..") index = 0;
        if (index < 0) return Handled::No;
        Open(w, index);
        return Handled::Yes;
    }
    ControlSnapshot Snapshot(const Window&) const override {
        return DirChooserSnapshot{directory, entries, selected, top, opening, error};
    }
};

MRESULT ListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Shows the subdirectories of dir in the list, scrolled so that the entry
// inView shows.
APIRET Show(HWND dlg, const std::string& dir, const std::string& inView = {}) {
    // Every subdirectory, hidden ones too; ".." is the chooser's own.
    std::vector<os2::kernel::FoundEntry> found;
    if (APIRET rc = os2::kernel::FindEntries(
            Child(dir, "*"), FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | MUST_HAVE_DIRECTORY, &found);
        rc != NO_ERROR)
        return rc;
    std::vector<std::string> names;
    for (os2::kernel::FoundEntry& e : found)
        // A directory whose path would not fit no program can use.
        if (e.name != "." && e.name != ".." && Child(dir, e.name).size() <= kMaxPath)
            names.push_back(std::move(e.name));
    std::sort(names.begin(), names.end(), Before);
    if (!Parent(dir).empty()) names.insert(names.begin(), "..");
    WithState<DirListState>(WinWindowFromID(dlg, kIdList), [&](DirListState& s, Window& w) {
        s.directory = dir;
        s.entries = std::move(names);
        s.top = 0;
        s.selected = -1;
        // Nothing is chosen by going somewhere; the entry named stays in view.
        auto it = std::find(s.entries.begin(), s.entries.end(), inView);
        if (!inView.empty() && it != s.entries.end())
            s.top = std::max<LONG>(LONG(it - s.entries.begin()) - s.Rows(w) + 1, 0);
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    WinSetWindowText(WinWindowFromID(dlg, kIdPath), dir.c_str());
    return NO_ERROR;
}

// The user opened an entry: go there, or stay and say why not.
void GoToPending(HWND dlg) {
    std::string dir, name;
    HWND list = WinWindowFromID(dlg, kIdList);
    if (!WithState<DirListState>(list,
                                 [&](DirListState& s, Window&) {
                                     dir = s.directory;
                                     name = std::move(s.pending);
                                     s.pending.clear();
                                 }) ||
        name.empty())
        return;
    std::string target = name == ".." ? Parent(dir) : Child(dir, name);
    // Going up, the directory left stays in view.
    std::string from = name == ".." ? dir.substr(dir.find_last_of('\\') + 1) : std::string();
    APIRET rc = target.empty() ? APIRET(ERROR_PATH_NOT_FOUND) : Show(dlg, target, from);
    // The alarm comes with the refusal, before anyone sees the open ended.
    if (rc != NO_ERROR) WinAlarm(HWND_DESKTOP, WA_ERROR);
    WithState<DirListState>(list, [&](DirListState& s, Window& w) {
        s.opening = false;
        s.error = rc;
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
}

MRESULT ChooserProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == kIdList && SHORT2FROMMP(mp1) == kOpened) GoToPending(hwnd);
            return nullptr;
        case WM_COMMAND: {
            USHORT id = SHORT1FROMMP(mp1);
            if (id == DID_OK || id == DID_CANCEL) WinDismissDlg(hwnd, id);
            return nullptr;
        }
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// The working directory as an OS/2 path ("C:\" at the root).
std::string CurrentDirectory() {
    ULONG disk = 0, map = 0;
    char buf[kMaxPath + 1] = "";
    ULONG cb = sizeof buf;
    if (DosQueryCurrentDisk(&disk, &map) != NO_ERROR ||
        DosQueryCurrentDir(disk, reinterpret_cast<PBYTE>(buf), &cb) != NO_ERROR)
        return "C:\\";
    std::string dir = std::string(1, char('A' + disk - 1)) + ":\\" + buf;
    return dir.size() > 3 && dir.back() == '\\' ? dir.substr(0, dir.size() - 1) : dir;
}

// Where the chooser opens for the caller's text: that directory, else the
// nearest directory above it that exists, else the working directory.
std::string StartDirectory(const std::string& current) {
    std::string fallback = CurrentDirectory();
    if (current.empty()) return fallback;
    auto linux = os2::kernel::MapPathToLinux(current);
    if (!linux) return fallback;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(*linux, ec);
    if (ec) return fallback;
    p = p.lexically_normal();
    for (;;) {
        std::string s = p.string();
        if (s.size() > 1 && s.back() == '/') s.pop_back();
        if (std::filesystem::is_directory(s, ec)) {
            auto named = os2::kernel::MapPathFromLinux(s);
            if (named && named->size() <= kMaxPath) return *named;
        }
        if (!p.has_relative_path()) return fallback;
        p = std::filesystem::path(s).parent_path();
    }
}

// Makes the chooser's dialog, still hidden, for owner.
HWND MakeChooser(HWND owner) {
    const LONG cx = 320, cy = 300, gap = 8, bcx = 10 * FONT_CELL_CX, bcy = FONT_CELL_CY + 8;
    SWP desk{};
    WinQueryWindowPos(HWND_DESKTOP, &desk);
    HWND dlg = CreateWindowIn(HWND_DESKTOP, WC_FRAME, kTitle, FS_DLGBORDER, (desk.cx - cx) / 2,
                              (desk.cy - cy) / 2, cx, cy, owner, HWND_TOP, 0, nullptr, nullptr);
    if (!dlg) return 0;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(dlg);
        w->isDialog = true;
        w->activeBefore = TheCore().active;
        w->focusBefore = TheCore().focus;
    }
    CreateFrameControls(dlg, FCF_TITLEBAR | FCF_SYSMENU, kTitle, 0, 0);
    const LONG top = cy - DLGBORDER_CX - TITLEBAR_CY;
    CreateWindowIn(dlg, WC_STATIC, "", WS_VISIBLE | SS_TEXT | DT_LEFT, gap, top - gap - FONT_CELL_CY,
                   cx - 2 * gap, FONT_CELL_CY, dlg, HWND_BOTTOM, kIdPath, nullptr, nullptr);
    const LONG listY = DLGBORDER_CX + 2 * gap + bcy;
    CreateWindowIn(dlg, kListClass, "", WS_VISIBLE | WS_TABSTOP | WS_GROUP, gap, listY, cx - 2 * gap,
                   top - 2 * gap - FONT_CELL_CY - listY, dlg, HWND_BOTTOM, kIdList, nullptr, nullptr);
    CreateWindowIn(dlg, WC_BUTTON, "~OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT,
                   gap, DLGBORDER_CX + gap, bcx, bcy, dlg, HWND_BOTTOM, DID_OK, nullptr, nullptr);
    CreateWindowIn(dlg, WC_BUTTON, "~Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 2 * gap + bcx,
                   DLGBORDER_CX + gap, bcx, bcy, dlg, HWND_BOTTOM, DID_CANCEL, nullptr, nullptr);
    FormatFrame(dlg);
    WinSubclassWindow(dlg, ChooserProc);
    return dlg;
}

// The text put into the result: cut where an OS/2 path ends.
void PutResult(DirChooserRequest* request, const std::string& text) {
    size_t n = std::min(text.size(), std::min(kMaxPath, sizeof request->szResult - 1));
    std::memcpy(request->szResult, text.data(), n);
    request->szResult[n] = '\0';
}

}  // namespace

void RegisterDirChooserClass() {
    RegisterControlClass<DirListState>(kListClass, ListProc);
}

}  // namespace os2::panelkit

using namespace os2::panelkit;

ULONG PanelkitDirChooser(ULONG, HWND owner, DirChooserRequest* request) {
    if (!request) return DID_ERROR;
    // The caller's buffer holds 260 bytes and need not end within them.
    std::string current =
        request->pszCurrent ? std::string(request->pszCurrent, strnlen(request->pszCurrent, 260)) : "";
    // What the caller shows after a cancel: its own text, unchanged.
    PutResult(request, current);
    os2::pm::EnsureStarted();
    HWND dlg = MakeChooser(owner);
    if (!dlg) return DID_ERROR;
    HWND list = WinWindowFromID(dlg, kIdList);
    std::string start = StartDirectory(current);
    if (Show(dlg, start) != NO_ERROR) Show(dlg, "C:\\");
    WinSetFocus(HWND_DESKTOP, list);
    ULONG result = os2::pm::RunDialog(dlg, false);
    if (result == DID_OK) {
        std::string chosen;
        os2::pm::WithState<DirListState>(list, [&](DirListState& s, os2::pm::Window&) {
            chosen = s.directory;
            if (s.selected >= 0 && size_t(s.selected) < s.entries.size()) {
                const std::string& name = s.entries[size_t(s.selected)];
                chosen = name == ".." ? Parent(s.directory) : Child(s.directory, name);
            }
        });
        PutResult(request, chosen);
    }
    WinDestroyWindow(dlg);
    return result;
}

namespace os2::pm::input {

Event SelectDirectory(HWND list, LONG index) {
    return QueueInput(list, os2::pm::Reach::User, [index](Window& w) {
        auto* s = StateOf<DirListState>(&w);
        if (!s || index < 0 || index >= LONG(s->entries.size())) return false;
        s->Select(w, index);
        return true;
    });
}

Event OpenDirectory(HWND list, LONG index) {
    return QueueInput(list, os2::pm::Reach::User, [index](Window& w) {
        auto* s = StateOf<DirListState>(&w);
        if (!s || index < 0 || index >= LONG(s->entries.size())) return false;
        return s->Open(w, index);
    });
}

}  // namespace os2::pm::input
