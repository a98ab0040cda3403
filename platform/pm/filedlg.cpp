// The file dialog (WinFileDlg): a dialog of the core, modal on the
// calling thread, over a list control of its own that shows a real
// directory as the kernel's directory searches give it.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "kernel/find.h"
#include "os2/dosfile.h"
#include "os2/pmstddlg.h"
#include "pm/controls/control.h"
#include "pm/dialog.h"
#include "pm/frame.h"
#include "pm/pminput.h"

namespace os2::pm {
namespace {

constexpr char kListClass[] = "#FileDialogList";
constexpr ULONG kIdDialog = 256;
constexpr ULONG kIdNameLabel = 257;

// What the list tells the dialog (WM_CONTROL codes of its own).
constexpr USHORT kEntrySelected = 1;
constexpr USHORT kEntryOpened = 2;

// The size is filled in for files only; List leaves it 0 for a directory.
struct Entry {
    std::string name;
    bool directory = false;
    ULONG size = 0;
};

// The list and everything the dialog shows of itself: the state a
// display draws and the test driver reads.
struct FileListState final : ControlState {
    std::string title, okText;
    // Lets Accept take a file that does not exist yet, provided its directory does.
    bool saveAs = false;
    std::string directory;  // "C:\\dir", "C:\\" for the root
    std::string pattern = "*";
    std::vector<Entry> entries;
    // An index into entries, or -1 for none. Show resets it whenever it replaces the entries,
    // which is why Accept can use it as an index after testing only for a negative value.
    LONG selected = -1;
    std::string message;
    std::string chosen;  // the full path, once OK took one
    // The user's picks, each told to the dialog by one notification, in
    // order. They carry the entry's name: the dialog may show another
    // directory by the time it reads them.
    std::deque<std::pair<USHORT, std::string>> picks;

    // Compares names exactly, case included. The -1 for an unknown name can go straight to Pick,
    // which refuses it.
    int IndexOf(const std::string& name) const {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name) return int(i);
        return -1;
    }
    // The user picks an entry; the dialog hears of it through its queue.
    bool Pick(Window& w, int index, USHORT code) {
        // A click below the last row, or a name that IndexOf did not find, ends here and changes
        // nothing.
        if (index < 0 || size_t(index) >= entries.size()) return false;
        selected = index;
        picks.emplace_back(code, entries[size_t(index)].name);
        LockedNotify(w.handle, ChangeKind::ControlState);
        // The pick is queued before the notification and taken back if that could not be
        // delivered. FileDlgProc removes one pick for each notification, so one left over would
        // shift every later pick by one.
        if (!LockedNotifyOwner(w, code)) picks.pop_back();
        return true;
    }
    // A click on a row (one character cell high, from the top).
    Handled Click(Window& w, POINTL at) override {
        // Window coordinates grow upwards, so the row is counted from the top edge. With a list
        // 200 high and cells of 16, y = 199 gives row 0 and y = 183 gives (199 - 183) / 16 = row
        // 1.
        Pick(w, (w.cy - 1 - at.y) / FONT_CELL_CY, kEntrySelected);
        return Handled::Yes;
    }
    // Copies the entries, so the snapshot stays valid when Show later replaces them. The pending
    // picks and the chosen path are not part of it.
    ControlSnapshot Snapshot(const Window&) const override {
        FileDialogSnapshot s;
        s.title = title;
        s.okText = okText;
        s.saveAs = saveAs;
        s.directory = directory;
        s.pattern = pattern;
        for (const Entry& e : entries) s.entries.push_back({e.name, e.directory, e.size});
        s.selected = selected;
        s.message = message;
        return s;
    }
};

bool HasWildcard(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

// The query gives the path without drive and leading backslash, so both are put in front. In the
// root it gives an empty text, and the result is "C:\".
std::string CurrentDirectory() {
    BYTE buf[CCHMAXPATH];
    ULONG cb = sizeof buf;
    if (DosQueryCurrentDir(0, buf, &cb) != NO_ERROR) return "C:\\";
    return "C:\\" + std::string(reinterpret_cast<const char*>(buf));
}

// The full OS/2 path of text seen from the directory `base`: absolute
// ("C:\\x", "\\x") or relative, with "." and ".." taken out; "" when it
// names no path of a drive.
std::string Resolve(const std::string& base, std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    // The drive letter is made upper case so that the comparison with the drive of base below
    // works for "c:x" as well.
    if (text.size() >= 2 && text[1] == ':' && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    std::string full;
    if (text.size() >= 2 && text[1] == ':') {
        // A drive with a backslash is already absolute. Without one, the path is relative to base
        // if the drive is the same, otherwise to the root of the other drive: from "C:\docs",
        // "C:a.txt" becomes "C:\docs\a.txt" and "D:a.txt" becomes "D:\a.txt".
        full = text.size() > 2 && text[2] == '\\'       ? text
               : base.substr(0, 2) == text.substr(0, 2) ? base + "\\" + text.substr(2)
                                                        : text.substr(0, 2) + "\\" + text.substr(2);
    } else if (!text.empty() && text.front() == '\\') {
        full = base.substr(0, 2) + text;
    } else {
        // A root base such as "C:\" produces a double backslash here; the loop below drops the
        // empty part between the two.
        full = base + "\\" + text;
    }
    // Catches an empty base, for instance: "x" then becomes "\x", which has no drive.
    if (full.size() < 3 || full[1] != ':' || full[2] != '\\') return {};
    std::vector<std::string> parts;
    size_t at = 3;
    // Goes through the parts from behind "C:\". For "C:\a\..\b" it adds "a", removes it again at
    // ".." and adds "b", which gives "C:\b".
    while (at <= full.size()) {
        size_t end = full.find('\\', at);
        if (end == std::string::npos) end = full.size();
        std::string part = full.substr(at, end - at);
        if (part == "..") {
            // A ".." at the root is ignored, so a path cannot climb above its drive.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out = full.substr(0, 2) + "\\";
    // Only the root ends in a backslash; Join relies on that form to decide whether to add one.
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
    return out;
}

// dir must not be empty, since its last character is read.
std::string Join(const std::string& dir, const std::string& name) {
    return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

// FILE_DIRECTORY or 0 for a path that exists; -1 for none.
LONG Kind(const std::string& path) {
    FILESTATUS3 st{};
    // Any failure of the query counts as "does not exist", not just a missing file.
    if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &st, sizeof st) != NO_ERROR) return -1;
    return LONG(st.attrFile & FILE_DIRECTORY);
}

// The directory's subdirectories (".." first, below the root) and its
// files that match the pattern; false when it cannot be read.
bool List(const std::string& dir, const std::string& pattern, std::vector<Entry>* entries) {
    // Two searches are needed because the pattern applies to files only: with "*.txt" the
    // subdirectories must still be listed, or the user could not move on from there. *entries is
    // touched only after both have succeeded.
    std::vector<os2::kernel::FoundEntry> dirs, files;
    if (os2::kernel::FindEntries(Join(dir, "*"), FILE_DIRECTORY | MUST_HAVE_DIRECTORY, &dirs) != NO_ERROR)
        return false;
    if (os2::kernel::FindEntries(Join(dir, pattern), FILE_NORMAL, &files) != NO_ERROR) return false;
    entries->clear();
    for (const os2::kernel::FoundEntry& d : dirs)
        if (d.name != ".") entries->push_back({d.name, true, 0});
    for (const os2::kernel::FoundEntry& f : files) entries->push_back({f.name, false, f.status.cbFile});
    return true;
}

HWND ListOf(HWND dlg) {
    return WinWindowFromID(dlg, FILEDLG_ID_LIST);
}

// Shows a directory with a pattern; a directory that cannot be read keeps
// what was shown and says so.
void Show(HWND dlg, const std::string& dir, const std::string& pattern) {
    // The directory is read into a local list first, so the state changes in one step or, on
    // failure, only in its message.
    std::vector<Entry> entries;
    bool ok = List(dir, pattern, &entries);
    WithState<FileListState>(ListOf(dlg), [&](FileListState& s, Window& w) {
        if (ok) {
            s.directory = dir;
            s.pattern = pattern;
            s.entries = std::move(entries);
            // The old index referred to the entries just replaced.
            s.selected = -1;
            s.message.clear();
        } else {
            s.message = "The directory " + dir + " cannot be read.";
        }
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    if (ok) WinSetDlgItemText(dlg, FILEDLG_ID_DIRECTORY, Join(dir, pattern).c_str());
}

// The message stays until another one replaces it or a directory is shown successfully.
void Say(HWND dlg, const std::string& message) {
    WithState<FileListState>(ListOf(dlg), [&](FileListState& s, Window& w) {
        s.message = message;
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
}

// OK: what the name field holds decides. A pattern filters, a directory is
// entered, a file ends the dialog.
void Accept(HWND dlg) {
    char text[CCHMAXPATH];
    WinQueryDlgItemText(dlg, FILEDLG_ID_NAME, sizeof text, text);
    std::string dir, pattern, selectedFile;
    bool saveAs = false;
    // Takes copies of the state, so the file queries and the calls to Show and Say below run
    // outside this WithState call, as both enter the state themselves.
    WithState<FileListState>(ListOf(dlg), [&](FileListState& s, Window&) {
        dir = s.directory;
        pattern = s.pattern;
        saveAs = s.saveAs;
        if (s.selected >= 0 && !s.entries[size_t(s.selected)].directory)
            selectedFile = s.entries[size_t(s.selected)].name;
    });
    // Typed text wins over the selection. A selected directory does not count here; it is entered
    // by opening it.
    std::string name = *text ? text : selectedFile;
    if (name.empty()) return Say(dlg, "Choose a file.");
    if (HasWildcard(name)) {
        // Splits directory and pattern: in "C:\docs\sub", the text "..\*.txt" shows "C:\docs" with
        // the pattern "*.txt". Without a separator the current directory stays.
        size_t cut = name.find_last_of("\\/");
        std::string where = cut == std::string::npos ? dir : Resolve(dir, name.substr(0, cut + 1));
        if (where.empty() || Kind(where) != FILE_DIRECTORY) return Say(dlg, "There is no such directory.");
        Show(dlg, where, name.substr(cut == std::string::npos ? 0 : cut + 1));
        return;
    }
    std::string path = Resolve(dir, name);
    // The length limit leaves room for the terminating null when WinFileDlg copies the path into
    // szFullFile.
    if (path.empty() || path.size() >= CCHMAXPATH) return Say(dlg, "The name is not a valid path.");
    LONG kind = Kind(path);
    if (kind == FILE_DIRECTORY) {
        // The field is cleared because a relative name would be resolved again from the new
        // directory: a second OK on "sub" would look for "sub\sub".
        WinSetDlgItemText(dlg, FILEDLG_ID_NAME, "");
        Show(dlg, path, pattern);
        return;
    }
    if (kind < 0) {
        size_t cut = path.find_last_of('\\');
        // Keeps the backslash of a root: "C:\a.txt" has its last one at 2 and gives "C:\", while
        // "C:\x\a.txt" has it at 4 and gives "C:\x".
        std::string parent = path.substr(0, cut < 3 ? 3 : cut);
        if (!saveAs) return Say(dlg, "The file " + path + " does not exist.");
        if (Kind(parent) != FILE_DIRECTORY) return Say(dlg, "There is no directory " + parent + ".");
    }
    // Stored before the dismissal, because WinFileDlg reads it once RunDialog has returned.
    WithState<FileListState>(ListOf(dlg), [&](FileListState& s, Window&) { s.chosen = path; });
    WinDismissDlg(dlg, DID_OK);
}

MRESULT FileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_COMMAND:
            // Only OK is handled here; Cancel goes on to WinDefDlgProc, which dismisses the
            // dialog.
            if (SHORT1FROMMP(mp1) == DID_OK) {
                Accept(hwnd);
                return nullptr;
            }
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        case WM_CONTROL: {
            if (SHORT1FROMMP(mp1) != FILEDLG_ID_LIST) return nullptr;
            // The pick this notification tells of, if its entry is still shown.
            USHORT code = 0;
            Entry e;
            std::string dir, pattern;
            if (!WithState<FileListState>(ListOf(hwnd), [&](FileListState& s, Window&) {
                    // One pick is removed per notification even if its entry is no longer shown,
                    // which keeps the queue in step with the messages.
                    if (s.picks.empty()) return false;
                    // A copy, since pop_front destroys the element.
                    auto [c, name] = s.picks.front();
                    s.picks.pop_front();
                    int i = s.IndexOf(name);
                    if (i < 0) return false;
                    code = c;
                    e = s.entries[size_t(i)];
                    dir = s.directory;
                    pattern = s.pattern;
                    return true;
                }))
                return nullptr;
            // Must come before the Accept below, which reads the name field. Picking a directory
            // leaves the typed name alone.
            if (!e.directory) WinSetDlgItemText(hwnd, FILEDLG_ID_NAME, e.name.c_str());
            // Opening ".." in "C:\docs\sub" resolves to "C:\docs"; opening a file has the same
            // effect as pressing OK on its name.
            if (code == kEntryOpened) {
                if (e.directory)
                    Show(hwnd, Resolve(dir, e.name), pattern);
                else
                    Accept(hwnd);
            }
            return nullptr;
        }
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// Has no messages of its own: clicks reach the list through FileListState::Click.
MRESULT ListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Where the dialog starts: its directory, pattern and name field.
struct Start {
    std::string dir, pattern, name;
};

// Splits the caller's szFullFile: "C:\docs\*.txt" starts in "C:\docs" with "*.txt" as both pattern
// and name. A name that is itself a directory is entered, and any other is proposed as it is,
// whether it exists or not.
Start Begin(const std::string& given) {
    std::string cwd = CurrentDirectory();
    Start s{cwd, "*", ""};
    if (given.empty()) return s;
    std::string text = given;
    std::replace(text.begin(), text.end(), '/', '\\');
    size_t cut = text.find_last_of('\\');
    // Without a backslash, a drive prefix still counts as the directory part: "C:a.txt" splits
    // into "C:" and "a.txt".
    std::string dirPart = cut == std::string::npos
                              ? (text.size() >= 2 && text[1] == ':' ? text.substr(0, 2) : "")
                              : text.substr(0, cut + 1);
    std::string namePart = text.substr(dirPart.size());
    std::string dir = dirPart.empty() ? cwd : Resolve(cwd, dirPart);
    // A directory that cannot be used is replaced by the current one, but the name or pattern
    // given with it is kept.
    if (dir.empty() || Kind(dir) != FILE_DIRECTORY) dir = cwd;
    s.dir = dir;
    if (HasWildcard(namePart)) {
        s.pattern = namePart;
        s.name = namePart;
    } else if (!namePart.empty() && Kind(Join(dir, namePart)) == FILE_DIRECTORY) {
        s.dir = Resolve(dir, namePart);
    } else {
        s.name = namePart;
    }
    return s;
}

// The dialog is parent and owner at once, so the list's owner notifications reach FileDlgProc.
// Each control is placed behind the earlier ones, so the order of creation is the order from top
// to bottom.
HWND Child(HWND dlg, PCSZ cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, ULONG id) {
    return CreateWindowIn(dlg, cls, text, WS_VISIBLE | style, x, y, cx, cy, dlg, HWND_BOTTOM, id, nullptr,
                          nullptr);
}

}  // namespace

void RegisterFileDialogClass() {
    RegisterControlClass<FileListState>(kListClass, ListProc);
}

namespace input {

Event SelectFileEntry(HWND list, const std::string& name) {
    // The name is captured by value because the closure may outlive this call. It is looked up
    // only when the input is taken, so it refers to the entries shown at that moment.
    return QueueInput(list, Reach::User, [name](Window& w) {
        FileListState* s = StateOf<FileListState>(&w);
        return s && s->Pick(w, s->IndexOf(name), kEntrySelected);
    });
}

Event OpenFileEntry(HWND list, const std::string& name) {
    return QueueInput(list, Reach::User, [name](Window& w) {
        FileListState* s = StateOf<FileListState>(&w);
        return s && s->Pick(w, s->IndexOf(name), kEntryOpened);
    });
}

}  // namespace input
}  // namespace os2::pm

using namespace os2::pm;

HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild) {
    EnsureStarted();
    if (!pfild) return 0;
    if (pfild->cbSize != sizeof(FILEDLG)) {
        pfild->lSRC = FDS_ERR_INVALID_VERSION;
        return 0;
    }
    if (pfild->fl & (FDS_MODELESS | FDS_CUSTOM | FDS_MULTIPLESEL)) {
        pfild->lSRC = FDS_ERR_INVALID_DIALOG;
        return 0;
    }
    // Begin reads the field as a C string, so a null must be found within it first.
    if (!std::memchr(pfild->szFullFile, '\0', sizeof pfild->szFullFile)) {
        pfild->lSRC = FDS_ERR_PATH_TOO_LONG;
        return 0;
    }
    bool saveAs = (pfild->fl & FDS_SAVEAS_DIALOG) != 0;
    std::string title = pfild->pszTitle ? pfild->pszTitle : saveAs ? "Save As" : "Open";
    std::string ok = pfild->pszOKButton ? pfild->pszOKButton : "OK";
    Start start = Begin(pfild->szFullFile);

    const LONG cx = 420, cy = 320;
    SWP parent{};
    HWND p = hwndParent && WinIsWindow(0, hwndParent) ? hwndParent : HWND_DESKTOP;
    WinQueryWindowPos(p, &parent);
    LONG x = pfild->x, y = pfild->y;
    if (pfild->fl & FDS_CENTER) {
        // In a parent 1024 wide and 768 high this gives x = (1024 - 420) / 2 = 302 and y = (768 -
        // 320) / 2 = 224.
        x = (parent.cx - cx) / 2;
        y = (parent.cy - cy) / 2;
    }
    HWND owner = hwndOwner && WinIsWindow(0, hwndOwner) ? hwndOwner : 0;
    // The dialog is made on this thread, which needs a queue.
    HWND dlg = CreateWindowIn(p, WC_FRAME, title.c_str(), FS_DLGBORDER, x, y, cx, cy, owner, HWND_TOP,
                              kIdDialog, nullptr, nullptr);
    if (!dlg) {
        pfild->lSRC = FDS_ERR_DIALOG_LOAD_ERROR;
        return 0;
    }
    {
        std::lock_guard lk(TheCore().mu);
        // The window is created as a plain WC_FRAME, so it has to be marked as a dialog
        // explicitly.
        LockedFind(dlg)->isDialog = true;
    }
    CreateFrameControls(dlg, FCF_TITLEBAR | FCF_SYSMENU, title.c_str(), 0, 0);
    // top is the height left under the title bar and inside the border. Positions count from the
    // bottom: first the buttons, then the list, then the name row, with the directory row
    // uppermost.
    const LONG m = 8, row = FONT_CELL_CY + 4, top = cy - TITLEBAR_CY - 2 * DLGBORDER_CX;
    Child(dlg, WC_STATIC, "", SS_TEXT | DT_LEFT, m, top - row - m, cx - 2 * m, row, FILEDLG_ID_DIRECTORY);
    Child(dlg, WC_STATIC, saveAs ? "Save as filename:" : "Open filename:", SS_TEXT | DT_LEFT, m,
          top - 2 * (row + m), 18 * FONT_CELL_CX, row, kIdNameLabel);
    HWND name =
        Child(dlg, WC_ENTRYFIELD, start.name.c_str(), WS_TABSTOP | ES_AUTOSCROLL, m + 18 * FONT_CELL_CX,
              top - 2 * (row + m), cx - 2 * m - 18 * FONT_CELL_CX, row, FILEDLG_ID_NAME);
    WinSendMsg(name, EM_SETTEXTLIMIT, MPFROMSHORT(CCHMAXPATH - 1), nullptr);
    // The text is set again because the field was created with its default limit, which could have
    // cut a long name.
    WinSetWindowText(name, start.name.c_str());
    // The upper edge of the button row; the list takes what remains between it and the name row,
    // with a margin of m at either end.
    LONG buttons = m + row + 8;
    HWND list = Child(dlg, kListClass, "", WS_TABSTOP, m, buttons + m, cx - 2 * m,
                      top - 2 * (row + m) - buttons - 2 * m, FILEDLG_ID_LIST);
    Child(dlg, WC_BUTTON, ok.c_str(), WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT, m, m,
          10 * FONT_CELL_CX, row + 8, DID_OK);
    Child(dlg, WC_BUTTON, "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 2 * m + 10 * FONT_CELL_CX, m,
          10 * FONT_CELL_CX, row + 8, DID_CANCEL);
    WithState<FileListState>(list, [&](FileListState& s, Window&) {
        s.title = title;
        s.okText = ok;
        s.saveAs = saveAs;
    });
    FormatFrame(dlg);
    // Subclassed after the controls exist but before the loop runs, so FileDlgProc is in place for
    // the user's first pick.
    WinSubclassWindow(dlg, FileDlgProc);
    Show(dlg, start.dir, start.pattern);
    WinSetFocus(HWND_DESKTOP, name);

    ULONG result = RunDialog(dlg, false);
    std::string chosen;
    // Must be read before the dialog is destroyed, as the list and its state go with it.
    WithState<FileListState>(list, [&](FileListState& s, Window&) { chosen = s.chosen; });
    WinDestroyWindow(dlg);
    pfild->lSRC = FDS_SUCCESSFUL;
    // Every result other than DID_OK, including the DID_ERROR of a loop that ended without a
    // dismissal, is reported as a cancel, and szFullFile then keeps the caller's text.
    pfild->lReturn = result == DID_OK ? LONG(DID_OK) : LONG(DID_CANCEL);
    if (result == DID_OK) {
        // Chosen paths are shorter than CCHMAXPATH: longer ones are refused.
        std::memcpy(pfild->szFullFile, chosen.c_str(), chosen.size() + 1);
    }
    // The dialog no longer exists, so a plain nonzero value reports success instead of a window
    // handle.
    return 1;
}
