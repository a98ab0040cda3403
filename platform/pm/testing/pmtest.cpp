/*
 * Drives a program's windows from a test. Finders and waits read snapshots of the window tree,
 * while actions hand an input event to the input layer and block in Taken until it is settled or
 * the guard of the calling thread runs out. A true from an action therefore says that a window
 * took the input, not that the program has finished reacting; a test follows it with one of the
 * waits. The waits share WaitUntil, and the dialog helpers combine finders, snapshots and actions.
 */
#include "pm/testing/pmtest.h"

#include <algorithm>
#include <vector>

#include "kernel/paths.h"
#include "os2/pmcnr.h"
#include "pm/pminput.h"

namespace pmtest {
namespace {

using Clock = std::chrono::steady_clock;

// Held per thread, so a test that shortens the guard on its own thread leaves other threads that
// send input at kInputGuard.
thread_local std::chrono::milliseconds tlsInputGuard = kInputGuard;

// Waits until the window's thread has taken the action; whether a window
// took it.
bool Taken(const os2::pm::input::Event& e) {
    // The guard is read when the wait starts, so a ScopedInputGuard has to be alive around the
    // whole action call.
    return e.Wait(tlsInputGuard);
}

}  // namespace

// before_ takes the old value before the body overwrites it, which lets scopes nest: with 5 s
// outside and 1 s inside, the end of the inner scope brings back 5 s.
ScopedInputGuard::ScopedInputGuard(std::chrono::milliseconds limit) : before_(tlsInputGuard) {
    tlsInputGuard = limit;
}

ScopedInputGuard::~ScopedInputGuard() {
    // Writes the guard of the thread that runs the destructor, so the object must end on the
    // thread that made it, and nested ones in reverse order.
    tlsInputGuard = before_;
}

// The first match in snapshot order wins, and 0 means none. The handle is as old as the snapshot:
// the window may be gone when the caller uses it.
HWND FindWindow(const std::function<bool(const WindowInfo&)>& match) {
    for (const WindowInfo& i : os2::pm::SnapshotWindows())
        if (match(i)) return i.hwnd;
    return 0;
}

HWND FindById(HWND parent, ULONG id) {
    return WinWindowFromID(parent, id);
}

HWND FindByClass(PCSZ cls) {
    // The public classes such as WC_BUTTON are numbers cast to a PCSZ, not readable text, so cls
    // is turned into a name before it is compared.
    std::string name = os2::pm::ClassName(cls);
    return FindWindow([&](const WindowInfo& i) { return i.cls == name; });
}

HWND FindByText(const std::string& text) {
    // Compares the whole text, case included; of several windows with the same text the first in
    // the snapshot is returned.
    return FindWindow([&](const WindowInfo& i) { return i.text == text; });
}

HWND FindMessageBox(const std::string& caption) {
    // An empty caption stands for any visible message box, so it cannot be used to pick out a box
    // whose title is empty.
    return FindWindow([&](const WindowInfo& i) {
        return i.messageBox && i.visible && (caption.empty() || i.text == caption);
    });
}

WindowInfo Info(HWND hwnd) {
    for (const WindowInfo& i : os2::pm::SnapshotWindows())
        if (i.hwnd == hwnd) return i;
    // A handle that is not in the snapshot gives an empty WindowInfo and no error;
    // AnswerMessageBox relies on this to turn such handles away.
    return {};
}

// Looks at cond before it looks at the clock, so cond runs at least once even with a limit of 0,
// and a condition that holds on the last look still counts. The time cond itself takes is not cut
// short.
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    for (;;) {
        // Must be read before cond runs. A change that falls between the look and the wait then
        // differs from seen and is not slept through.
        uint64_t seen = os2::pm::ChangeCount();
        if (cond()) return true;
        // One reading serves both the test and the rest of the time, so end - now is positive
        // below. With 50 ms left the wait is 20 ms, with 7 ms left it is 7 ms.
        auto now = Clock::now();
        if (now >= end) return false;
        // Some conditions (a thread ending) change nothing in the tree:
        // look again after a short while in any case.
        os2::pm::WaitForChange(seen, std::min<std::chrono::milliseconds>(
                                         std::chrono::duration_cast<std::chrono::milliseconds>(end - now),
                                         std::chrono::milliseconds(20)));
    }
}

HWND WaitForWindow(const std::function<bool(const WindowInfo&)>& match, std::chrono::milliseconds limit) {
    HWND found = 0;
    // Storing the handle inside the condition returns the very window that ended the wait; a
    // second search could miss it. After a timeout the last look has left 0 here.
    WaitUntil([&] { return (found = FindWindow(match)) != 0; }, limit);
    return found;
}

HWND WaitForMessageBox(const std::string& caption, std::chrono::milliseconds limit) {
    HWND found = 0;
    WaitUntil([&] { return (found = FindMessageBox(caption)) != 0; }, limit);
    return found;
}

bool WaitForText(HWND hwnd, const std::string& text, std::chrono::milliseconds limit) {
    // Text gives an empty string for a handle that is not in the snapshot, so a wait for empty
    // text also ends when the window is gone.
    return WaitUntil([&] { return Text(hwnd) == text; }, limit);
}

bool WaitForGone(HWND hwnd, std::chrono::milliseconds limit) {
    // Gone from the window list, not only being destroyed: WinIsWindow says
    // no as soon as the destruction starts, while the children still hear
    // of theirs.
    return WaitUntil(
        [&] {
            // A handle that was not in the list to begin with counts as gone on the first look.
            for (const WindowInfo& i : os2::pm::SnapshotWindows())
                if (i.hwnd == hwnd) return false;
            return true;
        },
        limit);
}

std::string Tree(HWND root) {
    return os2::pm::DumpWindowTree(root);
}

std::string Text(HWND hwnd) {
    for (const WindowInfo& i : os2::pm::SnapshotWindows())
        if (i.hwnd == hwnd) return i.text;
    return {};
}

std::vector<std::string> Painted(HWND hwnd) {
    return os2::pm::PaintLogOf(hwnd);
}

bool Click(HWND button) {
    return Taken(os2::pm::input::Click(button));
}
int ClickTwice(HWND hwnd) {
    // Both clicks are queued before either is waited for, so the second can already be pending
    // while the program handles the first. The result is 0, 1 or 2, and as the waits follow one
    // another the call may last two guards.
    os2::pm::input::Event first = os2::pm::input::Click(hwnd);
    os2::pm::input::Event second = os2::pm::input::Click(hwnd);
    return int(Taken(first)) + int(Taken(second));
}
bool ClickId(HWND parent, ULONG id) {
    // The child is looked up once, at the call; a test that expects it to appear later has to wait
    // for it first.
    return Click(WinWindowFromID(parent, id));
}
bool ClickWindow(HWND hwnd) {
    return Taken(os2::pm::input::ClickWindow(hwnd));
}
bool ClickAt(HWND hwnd, LONG x, LONG y) {
    return Taken(os2::pm::input::ClickAt(hwnd, x, y));
}
bool Type(HWND field, const std::string& text) {
    return Taken(os2::pm::input::Type(field, text));
}
bool PressKey(HWND hwnd, USHORT vk) {
    return Taken(os2::pm::input::Key(hwnd, vk));
}
bool PressChar(HWND hwnd, char ch) {
    // Virtual key 0 leaves the character as the only thing the key event carries; PressKey does
    // the reverse and passes no character.
    return Taken(os2::pm::input::Key(hwnd, 0, ch));
}
bool ChooseMenuItem(HWND menu, USHORT id) {
    return Taken(os2::pm::input::ChooseMenuItem(menu, id));
}
bool DismissMenu(HWND menu) {
    return Taken(os2::pm::input::DismissMenu(menu));
}
bool Close(HWND frame) {
    return Taken(os2::pm::input::Close(frame));
}
bool ResizeFrame(HWND frame, LONG cx, LONG cy) {
    return Taken(os2::pm::input::TrackSize(frame, cx, cy));
}

bool MoveFrame(HWND frame, LONG x, LONG y) {
    return Taken(os2::pm::input::TrackMove(frame, x, y));
}

bool DragFrameBorder(HWND frame, LONG x, LONG y, LONG cx, LONG cy) {
    return Taken(os2::pm::input::TrackRect(frame, x, y, cx, cy));
}

bool MinimizeFrame(HWND frame) {
    return Taken(os2::pm::input::Minimize(frame));
}

bool MaximizeFrame(HWND frame) {
    return Taken(os2::pm::input::Maximize(frame));
}

bool RestoreFrame(HWND frame) {
    return Taken(os2::pm::input::Restore(frame));
}

bool AnswerMessageBox(HWND box, ULONG mbid) {
    // Refuses a window that is not a message box before any input is sent. The MBID_ value doubles
    // as the window id of the button, so MBID_YES (6) finds the child with id 6.
    if (!Info(box).messageBox) return false;
    return Click(WinWindowFromID(box, mbid));
}

void SetPointer(LONG x, LONG y) {
    // Unlike the clicks this does not go through Taken, so the caller learns nothing about whether
    // a window has noticed the move.
    os2::pm::input::SetPointerPos(x, y);
}

bool ClickRecord(HWND cnr, const RECORDCORE* record, USHORT keys) {
    return Taken(os2::pm::input::ClickRecord(cnr, record, keys));
}
bool DoubleClickRecord(HWND cnr, const RECORDCORE* record) {
    return Taken(os2::pm::input::DoubleClickRecord(cnr, record));
}
bool DoubleClickAt(HWND cnr, LONG x, LONG y) {
    return Taken(os2::pm::input::DoubleClickAt(cnr, x, y));
}
bool ContextMenuOnRecord(HWND cnr, const RECORDCORE* record) {
    return Taken(os2::pm::input::ContextMenuOnRecord(cnr, record));
}
bool ContextMenuAt(HWND cnr, LONG x, LONG y) {
    return Taken(os2::pm::input::ContextMenuAt(cnr, x, y));
}
bool DragRecord(HWND cnr, const RECORDCORE* record) {
    return Taken(os2::pm::input::DragRecord(cnr, record));
}
bool DragAt(HWND cnr, LONG x, LONG y) {
    return Taken(os2::pm::input::DragAt(cnr, x, y));
}
bool SelectAllRecords(HWND cnr) {
    return Taken(os2::pm::input::SelectAllRecords(cnr));
}
bool DeselectAllRecords(HWND cnr) {
    return Taken(os2::pm::input::DeselectAllRecords(cnr));
}
bool BeginRecordEdit(HWND cnr, const RECORDCORE* record, LONG column) {
    return Taken(os2::pm::input::BeginRecordEdit(cnr, record, column));
}
bool EndRecordEdit(HWND cnr, bool keep) {
    return Taken(os2::pm::input::EndRecordEdit(cnr, keep));
}
bool ScrollContainer(HWND cnr, LONG dx, LONG dy) {
    return Taken(os2::pm::input::ScrollContainer(cnr, dx, dy));
}
bool DragOverContainer(HWND cnr, PDRAGINFO info, LONG x, LONG y) {
    return Taken(os2::pm::input::DragOverContainer(cnr, info, x, y));
}
bool DragLeaveContainer(HWND cnr, PDRAGINFO info) {
    return Taken(os2::pm::input::DragLeaveContainer(cnr, info));
}
bool DropOnContainer(HWND cnr, PDRAGINFO info, LONG x, LONG y) {
    return Taken(os2::pm::input::DropOnContainer(cnr, info, x, y));
}

bool ClickNotebookTab(HWND book, ULONG pageId) {
    return Taken(os2::pm::input::ClickNotebookTab(book, pageId));
}
bool ClickNotebookTab(HWND book, const std::string& tabText) {
    // The input layer picks a tab by page id, so the text is first looked up in a snapshot. The
    // first page with exactly this tab text is used; without a notebook or such a page the result
    // is false and no input is sent.
    std::optional<NotebookSnapshot> s = Control<NotebookSnapshot>(book);
    if (!s) return false;
    for (const NotebookPageSnapshot& p : s->pages)
        if (p.tab == tabText) return Taken(os2::pm::input::ClickNotebookTab(book, p.id));
    return false;
}
bool NotebookNextPage(HWND book) {
    return Taken(os2::pm::input::NotebookNextPage(book));
}
bool NotebookPreviousPage(HWND book) {
    return Taken(os2::pm::input::NotebookPreviousPage(book));
}

HWND WaitForDrag(std::chrono::milliseconds limit) {
    return WaitForWindow(
        [](const WindowInfo& i) {
            // Files present, no target yet and not cancelled together mean a drag in progress. A
            // drag that has ended is passed over even if its window is still listed.
            const auto* d = std::get_if<DragSnapshot>(&i.control);
            // A drag's window holds its files from the moment it is the drag.
            return d && !d->files.empty() && d->droppedOn.empty() && !d->cancelled;
        },
        limit);
}
bool DropOnDirectory(HWND drag, const std::string& dir) {
    // A leading '/' marks a Linux directory, as in "/tmp/out"; a path such as "C:\OUT" takes the
    // other call. The empty test comes first because front() needs at least one character.
    if (!dir.empty() && dir.front() == '/') return Taken(os2::pm::input::DropOnLinuxDirectory(drag, dir));
    return Taken(os2::pm::input::DropOnDirectory(drag, dir));
}
bool CancelDrag(HWND drag) {
    return Taken(os2::pm::input::CancelDrag(drag));
}

HWND WaitForFileDialog(std::chrono::milliseconds limit) {
    HWND list = WaitForWindow(
        [](const WindowInfo& i) {
            return i.reachable && std::holds_alternative<FileDialogSnapshot>(i.control);
        },
        limit);
    // The snapshot belongs to the list inside the dialog, so the list is what is found, and its
    // parent is the dialog handle that the other file dialog helpers expect.
    return list ? WinQueryWindow(list, QW_PARENT) : 0;
}
HWND FileDialogList(HWND dlg) {
    return WinWindowFromID(dlg, os2::pm::FILEDLG_ID_LIST);
}

namespace {

// An OS/2 path of a Linux one (from '/'), else the path as given.
std::string Os2Form(const std::string& path) {
    if (path.empty() || path.front() != '/') return path;
    // A Linux path that has no OS/2 form becomes an empty string, which ChooseFile and
    // ChangeDirectory treat as failure before they type anything.
    return os2::kernel::MapPathFromLinux(path).value_or("");
}

std::optional<FileDialogEntrySnapshot> EntryOf(HWND dlg, const std::string& name) {
    // Returns a copy of the entry, so it outlives the snapshot. No list and no entry of that exact
    // name both give nullopt.
    std::optional<FileDialogSnapshot> s = Control<FileDialogSnapshot>(FileDialogList(dlg));
    if (!s) return std::nullopt;
    for (const FileDialogEntrySnapshot& e : s->entries)
        if (e.name == name) return e;
    return std::nullopt;
}

}  // namespace

bool ChooseFile(HWND dlg, const std::string& nameOrPath) {
    // A bare name such as "A.TXT" must be a listed file and is selected in the list; anything with
    // a separator or a colon, such as "C:\DATA\A.TXT", is typed into the name field. Neither way
    // presses OK, so FileDialogOk has to follow.
    if (nameOrPath.find_first_of("\\/:") == std::string::npos) {
        std::optional<FileDialogEntrySnapshot> e = EntryOf(dlg, nameOrPath);
        return e && !e->directory && Taken(os2::pm::input::SelectFileEntry(FileDialogList(dlg), nameOrPath));
    }
    std::string path = Os2Form(nameOrPath);
    return !path.empty() && Type(WinWindowFromID(dlg, os2::pm::FILEDLG_ID_NAME), path);
}
bool ChangeDirectory(HWND dlg, const std::string& nameOrPath) {
    // A listed directory is opened through the list. Any other name or path is typed and confirmed
    // with OK, so here the caller must not press OK again. True means the input was taken; the new
    // directory's entries may still have to be waited for.
    if (std::optional<FileDialogEntrySnapshot> e = EntryOf(dlg, nameOrPath); e && e->directory)
        return Taken(os2::pm::input::OpenFileEntry(FileDialogList(dlg), nameOrPath));
    std::string path = Os2Form(nameOrPath);
    return !path.empty() && Type(WinWindowFromID(dlg, os2::pm::FILEDLG_ID_NAME), path) && FileDialogOk(dlg);
}
bool FileDialogOk(HWND dlg) {
    return Click(WinWindowFromID(dlg, DID_OK));
}
bool FileDialogCancel(HWND dlg) {
    return Click(WinWindowFromID(dlg, DID_CANCEL));
}
bool SelectItem(HWND list, LONG index) {
    return Taken(os2::pm::input::SelectItem(list, index));
}
bool DoubleClickItem(HWND list, LONG index) {
    return Taken(os2::pm::input::DoubleClickItem(list, index));
}
bool ScrollItems(HWND list, LONG top) {
    return Taken(os2::pm::input::ScrollItems(list, top));
}
bool ShowComboList(HWND combo, bool show) {
    return Taken(os2::pm::input::ShowComboList(combo, show));
}
bool SpinUp(HWND spin) {
    return Taken(os2::pm::input::SpinUp(spin));
}
bool SpinDown(HWND spin) {
    return Taken(os2::pm::input::SpinDown(spin));
}

void SetDesktopSize(LONG cx, LONG cy) {
    os2::pm::SetDesktopSize(cx, cy);
}
void SetInstalledFaces(const std::vector<std::string>& faces) {
    os2::pm::SetInstalledFaces(faces);
}
std::vector<ULONG> Alarms() {
    return os2::pm::AlarmsSoFar();
}
size_t LiveBitmaps() {
    return os2::pm::LiveBitmapCount();
}

}  // namespace pmtest

// --- The controls library -----------------------------------------------------

namespace pmtest {
namespace {

// The list of the chooser whose dialog is chooser.
HWND ChooserList(HWND chooser) {
    // Matches direct children of the dialog and does not ask for visibility, whereas
    // WaitForDirChooser does.
    return FindWindow([&](const WindowInfo& i) {
        return i.parent == chooser && std::holds_alternative<DirChooserSnapshot>(i.control);
    });
}

LONG EntryIndex(HWND list, const std::string& name) {
    std::optional<DirChooserSnapshot> s = Control<DirChooserSnapshot>(list);
    if (!s) return -1;
    // The zero-based place of the first exact match: for the entries "..", "BIN", "DOC" the name
    // "DOC" gives 2. -1 covers both a missing name and a missing snapshot, and the callers then
    // send no input.
    auto it = std::find(s->entries.begin(), s->entries.end(), name);
    return it == s->entries.end() ? -1 : LONG(it - s->entries.begin());
}

}  // namespace

bool DockToolbar(HWND toolbar, bool vertical) {
    return Taken(os2::pm::input::DockToolbar(toolbar, vertical));
}

HWND WaitForDirChooser(std::chrono::milliseconds limit) {
    HWND list = WaitForWindow(
        [](const WindowInfo& i) {
            return i.visible && std::holds_alternative<DirChooserSnapshot>(i.control);
        },
        limit);
    return list ? WinQueryWindow(list, QW_PARENT) : 0;
}

std::optional<DirChooserSnapshot> DirChooser(HWND chooser) {
    HWND list = ChooserList(chooser);
    return list ? Control<DirChooserSnapshot>(list) : std::nullopt;
}

bool DirChooserSelect(HWND chooser, const std::string& name) {
    HWND list = ChooserList(chooser);
    LONG index = EntryIndex(list, name);
    return index >= 0 && Taken(os2::pm::input::SelectDirectory(list, index));
}

bool DirChooserOpen(HWND chooser, const std::string& name) {
    HWND list = ChooserList(chooser);
    LONG index = EntryIndex(list, name);
    if (index < 0 || !Taken(os2::pm::input::OpenDirectory(list, index))) return false;
    // Kept outside the condition so that the last line judges the snapshot that ended the wait.
    // Taking the input only starts the opening: the wait lasts until opening is cleared, and a
    // list that has vanished ends it too, with false as the result.
    std::optional<DirChooserSnapshot> s;
    if (!WaitUntil([&] {
            s = Control<DirChooserSnapshot>(list);
            return !s || !s->opening;
        }))
        return false;
    return s && s->error == 0;
}

bool DirChooserOk(HWND chooser) {
    return Click(WinWindowFromID(chooser, DID_OK));
}

bool DirChooserCancel(HWND chooser) {
    return Click(WinWindowFromID(chooser, DID_CANCEL));
}

ULONG InsertDetailColumns(HWND cnr, const std::vector<DetailColumn>& columns, BOOL invalidate) {
    auto* f = static_cast<PFIELDINFO>(
        PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(USHORT(columns.size())), nullptr)));
    // f moves along the chain below, so the head is kept for the insert message.
    PFIELDINFO first = f;
    for (const DetailColumn& c : columns) {
        // Covers a failed allocation as well as a chain shorter than the columns; 0 then means
        // that nothing was inserted.
        if (!f) return 0;
        f->flData = c.flData;
        f->flTitle = CFA_FITITLEREADONLY | CFA_VCENTER | CFA_LEFT;
        // The structure holds the pointer and not the characters, so the title must stay valid for
        // as long as the container uses the column. The cast is needed because the field is not
        // const.
        f->pTitleData = const_cast<char*>(c.title);
        f->offStruct = c.offStruct;
        f = f->pNextFieldInfo;
    }
    // CMA_FIRST is a number put where a pointer to the preceding column would go. It places the
    // new columns, in the order of the vector, before those already there.
    FIELDINFOINSERT fi{sizeof(FIELDINFOINSERT), reinterpret_cast<PFIELDINFO>(uintptr_t(CMA_FIRST)),
                       invalidate, ULONG(columns.size())};
    return LONGFROMMR(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&fi)));
}

}  // namespace pmtest
