// The test driver: the user at a headless desktop. Every action goes
// through the window manager's input interface from the test's own thread
// (it never calls a window procedure; what a control would notify reaches
// the owner's queue). An action is queued to the thread of its window and
// the call waits until that thread has taken it (after what was posted
// there before), so it tells whether a window took it. Called on the
// window's own thread, it is taken at once. Waits are bounded in real time:
// the bound only guards against a hang, it is no speed requirement.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "os2/pmwin.h"
#include "pm/pmcontrols.h"
#include "pm/pmstate.h"

namespace pmtest {

using os2::pm::WindowInfo;
// The typed state copies of the controls (pmcontrols.h).
using os2::pm::ButtonSnapshot;
using os2::pm::ComboBoxSnapshot;
using os2::pm::ContainerColumnSnapshot;
using os2::pm::ContainerRecordSnapshot;
using os2::pm::ContainerSnapshot;
using os2::pm::ControlSnapshot;
using os2::pm::DirChooserSnapshot;
using os2::pm::DragFileSnapshot;
using os2::pm::DragSnapshot;
using os2::pm::EntryFieldSnapshot;
using os2::pm::FileDialogEntrySnapshot;
using os2::pm::FileDialogSnapshot;
using os2::pm::ListBoxSnapshot;
using os2::pm::MenuItemSnapshot;
using os2::pm::MenuSnapshot;
using os2::pm::MleSnapshot;
using os2::pm::NotebookPageSnapshot;
using os2::pm::NotebookSnapshot;
using os2::pm::ProgressBarSnapshot;
using os2::pm::SpinButtonSnapshot;
using os2::pm::StaticSnapshot;
using os2::pm::StatusSnapshot;
using os2::pm::ToolbarItemSnapshot;
using os2::pm::ToolbarSnapshot;
using os2::pm::WinButtonSnapshot;

// The bound of every wait: far above what the slowest step takes on a
// loaded machine under a sanitizer.
inline constexpr std::chrono::milliseconds kHangGuard{30'000};
// How long an action waits for its window's thread to take it; an action
// not taken by then is withdrawn (it never acts) and the call answers false.
inline constexpr std::chrono::milliseconds kInputGuard{60'000};
// Within its scope the actions of the calling thread wait this long
// instead (the scripted driver bounds each step so).
class ScopedInputGuard {
  public:
    explicit ScopedInputGuard(std::chrono::milliseconds limit);
    ~ScopedInputGuard();
    ScopedInputGuard(const ScopedInputGuard&) = delete;
    ScopedInputGuard& operator=(const ScopedInputGuard&) = delete;

  private:
    std::chrono::milliseconds before_;
};

// Finding windows (0 when none matches).
HWND FindWindow(const std::function<bool(const WindowInfo&)>& match);
HWND FindById(HWND parent, ULONG id);
// cls as given to WinCreateWindow (WC_BUTTON or a registered name).
HWND FindByClass(PCSZ cls);
HWND FindByText(const std::string& text);
// The first message box up (optionally with this caption).
HWND FindMessageBox(const std::string& caption = {});
WindowInfo Info(HWND hwnd);

// Waiting, within a hang guard. The result is 0 / false when the guard ran
// out.
HWND WaitForWindow(const std::function<bool(const WindowInfo&)>& match,
                   std::chrono::milliseconds limit = kHangGuard);
HWND WaitForMessageBox(const std::string& caption = {}, std::chrono::milliseconds limit = kHangGuard);
bool WaitForText(HWND hwnd, const std::string& text, std::chrono::milliseconds limit = kHangGuard);
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = kHangGuard);
bool WaitForGone(HWND hwnd, std::chrono::milliseconds limit = kHangGuard);

// Reading.
std::string Tree(HWND root = HWND_DESKTOP);
std::string Text(HWND hwnd);
std::vector<std::string> Painted(HWND hwnd);
// A control's typed state copy: Control<ButtonSnapshot>(hwnd)->checked.
// Empty when hwnd is no control of that kind.
template <class T>
std::optional<T> Control(HWND hwnd) {
    os2::pm::ControlSnapshot s = os2::pm::ControlStateOf(hwnd);
    if (const T* t = std::get_if<T>(&s)) return *t;
    return std::nullopt;
}

// Acting as the user (false when the window was not there or could not be
// reached when its thread took the action, or did not take it).
// A click in the middle of the window, or at a point of it (window
// coordinates).
bool Click(HWND button);
// Two clicks in the middle of the window queued at once, as a user's two
// quick clicks: the second does not wait for the program to handle the
// first, so it is taken as the windows stand after the first's
// notification was handled (a modal dialog the first opened keeps it from
// the window). Waits until both are taken; how many a window took. From
// another thread than the window's.
int ClickTwice(HWND hwnd);
bool ClickId(HWND parent, ULONG id);
bool ClickWindow(HWND hwnd);
bool ClickAt(HWND hwnd, LONG x, LONG y);
bool Type(HWND field, const std::string& text);
bool PressKey(HWND hwnd, USHORT vk);
bool PressChar(HWND hwnd, char ch);
bool ChooseMenuItem(HWND menu, USHORT id);
bool DismissMenu(HWND menu);
bool Close(HWND frame);
bool ResizeFrame(HWND frame, LONG cx, LONG cy);
// A frame on a desktop: dragged by its title bar, minimised, maximised,
// restored by the user.
bool MoveFrame(HWND frame, LONG x, LONG y);
bool DragFrameBorder(HWND frame, LONG x, LONG y, LONG cx, LONG cy);
bool MinimizeFrame(HWND frame);
bool MaximizeFrame(HWND frame);
bool RestoreFrame(HWND frame);
// Clicks the box's button for mbid (MBID_OK, MBID_YES, ...).
bool AnswerMessageBox(HWND box, ULONG mbid);
void SetPointer(LONG x, LONG y);
// List boxes and combo boxes: a click or a double click on an item, a
// scroll of the list, a combo box's drop-down button (pminput.h).
bool SelectItem(HWND list, LONG index);
bool DoubleClickItem(HWND list, LONG index);
bool ScrollItems(HWND list, LONG top);
bool ShowComboList(HWND combo, bool show);
// Spin buttons: a click on the up or down arrow.
bool SpinUp(HWND spin);
bool SpinDown(HWND spin);

// Containers: the input calls of the same names (pminput.h). A record is
// the `record` of the container's state copy, or one the test inserted;
// none is empty space; points are in the container's coordinates.
bool ClickRecord(HWND cnr, const RECORDCORE* record, USHORT keys = 0);
bool DoubleClickRecord(HWND cnr, const RECORDCORE* record);
bool DoubleClickAt(HWND cnr, LONG x, LONG y);
bool ContextMenuOnRecord(HWND cnr, const RECORDCORE* record);
bool ContextMenuAt(HWND cnr, LONG x, LONG y);
bool DragRecord(HWND cnr, const RECORDCORE* record);
bool DragAt(HWND cnr, LONG x, LONG y);
bool SelectAllRecords(HWND cnr);
bool DeselectAllRecords(HWND cnr);
bool BeginRecordEdit(HWND cnr, const RECORDCORE* record, LONG column = -1);
bool EndRecordEdit(HWND cnr, bool keep = true);
bool ScrollContainer(HWND cnr, LONG dx, LONG dy);
bool DragOverContainer(HWND cnr, PDRAGINFO info, LONG x, LONG y);
bool DragLeaveContainer(HWND cnr, PDRAGINFO info);
bool DropOnContainer(HWND cnr, PDRAGINFO info, LONG x, LONG y);

// Notebooks: a tab by page id or by its text, and the page arrows.
bool ClickNotebookTab(HWND book, ULONG pageId);
bool ClickNotebookTab(HWND book, const std::string& tabText);
bool NotebookNextPage(HWND book);
bool NotebookPreviousPage(HWND book);

// File drags: the window of the drag under way (0 when none came within the
// guard), a drop on a directory (a Linux path from '/', else an OS/2 path),
// the user's cancel.
HWND WaitForDrag(std::chrono::milliseconds limit = kHangGuard);
bool DropOnDirectory(HWND drag, const std::string& dir);
bool CancelDrag(HWND drag);

// The file dialog (WinFileDlg): the dialog up (0 when none came within the
// guard); a file chosen by its name in the directory shown, or by a full
// path (a Linux path from '/', else an OS/2 path) typed into the name
// field; a directory entered (a name shown in the list, "..", or a path);
// OK and Cancel. What the dialog shows: Control<FileDialogSnapshot> of
// FileDialogList(dlg).
HWND WaitForFileDialog(std::chrono::milliseconds limit = kHangGuard);
HWND FileDialogList(HWND dlg);
bool ChooseFile(HWND dlg, const std::string& nameOrPath);
bool ChangeDirectory(HWND dlg, const std::string& nameOrPath);
bool FileDialogOk(HWND dlg);
bool FileDialogCancel(HWND dlg);

// The desktop.
void SetDesktopSize(LONG cx, LONG cy);
void SetInstalledFaces(const std::vector<std::string>& faces);
std::vector<ULONG> Alarms();
// Bitmaps loaded and not yet deleted.
size_t LiveBitmaps();

// --- The controls library -----------------------------------------------------
// Drags a toolbar to the left side (vertical) or back to the top.
bool DockToolbar(HWND toolbar, bool vertical);
// The directory chooser that is up (its dialog), waited for.
HWND WaitForDirChooser(std::chrono::milliseconds limit = kHangGuard);
// What the chooser shows; empty when hwnd is no chooser.
std::optional<DirChooserSnapshot> DirChooser(HWND chooser);
// Selects the entry of that name ("..": the parent).
bool DirChooserSelect(HWND chooser, const std::string& name);
// Goes into the entry of that name ("..": up) and waits until the chooser
// shows that directory; false when there is no such entry or it cannot be
// opened.
bool DirChooserOpen(HWND chooser, const std::string& name);
// Presses OK (the selected entry, else the directory shown, is chosen) or
// Cancel.
bool DirChooserOk(HWND chooser);
bool DirChooserCancel(HWND chooser);

// --- Stand-ins of the program ---------------------------------------------------
// A detail-view column as a program describes it: its title, its CFA_*
// flags and where its value lies in the program's record.
struct DetailColumn {
    const char* title;
    ULONG flData;
    ULONG offStruct;
};
// Gives the container these columns, first to last, with text titles, as
// the program does (CM_ALLOCDETAILFIELDINFO, then CM_INSERTDETAILFIELDINFO);
// returns what the insert answered.
ULONG InsertDetailColumns(HWND cnr, const std::vector<DetailColumn>& columns, BOOL invalidate);

}  // namespace pmtest
