// The input interface: what a user does, as the test driver and a display
// report it. Each call queues the action as an input event to the thread of
// the window it names and returns at once; it never runs a window procedure
// or waits for another thread. That thread takes its input in whatever loop
// runs there (WinGetMsg, WinPeekMsg, a dialog's, message box's, menu's or
// drag's modal loop) only when no posted message waits, and routes it then:
// the window must still be there and, for the user's clicks, keys and
// typing, be reachable at that moment (visible and enabled up to the desktop; a modal
// dialog's disabled owner takes nothing), else the event goes nowhere. A
// window that takes it changes its state and posts what it notifies to the
// queue of the window that hears of it, as a PM control does. A loop that
// asks for certain messages only (a window or a range of messages), or a
// WinPeekMsg that leaves messages in the queue, takes no input.
//
// A call gives an Event: false when nothing was queued (the window is not
// there, its thread has no queue, the user cannot reach the window now, or
// the action is one the window can never take). What became of it is known once the window's thread has taken
// it; a test driver may wait for that, a display never does.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "os2/pmwin.h"

namespace os2::pm {
struct InputFate;  // queue.h
}

namespace os2::pm::input {

// A queued action.
class Event {
  public:
    Event() = default;
    explicit Event(std::shared_ptr<InputFate> fate) : fate_(std::move(fate)) {}
    // Queued.
    explicit operator bool() const { return fate_ != nullptr; }
    // Without waiting: nothing while the event waits to be taken, else
    // whether a window took it (false: it went nowhere, or was withdrawn).
    std::optional<bool> Outcome() const;
    // For a test driver, never a display: waits until the window's thread
    // has taken the event and tells whether a window took it. Called on that
    // thread itself, which cannot take it meanwhile, it takes the thread's
    // input up to this event here and now. When the limit (real time, a hang
    // guard) ends first, the event is withdrawn: it never acts, and the
    // answer is false. Messages other threads send to the caller are
    // handled while it waits.
    bool Wait(std::chrono::milliseconds limit) const;

  private:
    std::shared_ptr<InputFate> fate_;
};

// Mouse button 1 pressed and released at a point of the window (window
// coordinates). A control takes it as its own (a push button posts
// WM_COMMAND, WM_SYSCOMMAND or WM_HELP to its owner; a check box or radio
// button changes, the automatic ones, and posts WM_CONTROL BN_CLICKED); a
// static lets it through to what lies below; any other window gets
// WM_BUTTON1DOWN and WM_BUTTON1UP posted.
Event ClickAt(HWND hwnd, LONG x, LONG y);
// The same in the middle of the window.
Event Click(HWND hwnd);
Event ClickWindow(HWND hwnd);
// The text typed into a control that takes text, in place of what it held
// (an entry field cuts it at its limit and posts WM_CONTROL EN_CHANGE to
// its owner; a multi-line field posts MLN_CHANGE, a combo box's entry line
// CBN_EFCHANGE, a spin button's field SPBN_CHANGE). Read-only fields, a
// CBS_DROPDOWNLIST line, a SPBS_NUMERICONLY field given other characters
// than digits and the minus sign, and windows that take no text refuse.
Event Type(HWND field, const std::string& text);
// A key pressed in a window (VK_* with KC_VIRTUALKEY, or a character). A
// control may take it as its own; any other window gets WM_CHAR posted.
Event Key(HWND hwnd, USHORT vk, char ch = 0);
// The choice of a menu item (in the menu or its submenus). A pop-up that
// runs ends with it; a menu bar posts the command to its owner.
Event ChooseMenuItem(HWND menu, USHORT id);
// Ends a running pop-up menu without a choice.
Event DismissMenu(HWND menu);
// The Close of a frame's system menu (or close button).
Event Close(HWND frame);
// The user drags a frame's border to this size.
Event TrackSize(HWND frame, LONG cx, LONG cy);
// --- a frame on a desktop ------------------------------------------------
// The user drags a frame by its title bar so that its lower left lies at
// x, y (its parent's coordinates).
Event TrackMove(HWND frame, LONG x, LONG y);
// The user drags a frame's border so that it covers this rectangle (its
// lower left at x, y): an edge other than the right or bottom one moves it
// too. The frame keeps to its tracking limits, as with TrackSize.
Event TrackRect(HWND frame, LONG x, LONG y, LONG cx, LONG cy);
// The Minimize, Maximize and Restore of a frame's system menu (or its
// buttons): WM_SYSCOMMAND as the frame would hear of them.
Event Minimize(HWND frame);
Event Maximize(HWND frame);
Event Restore(HWND frame);
// Moves the pointer (desktop coordinates).
void SetPointerPos(LONG x, LONG y);

// Containers (WC_CONTAINER). A record is named by its RECORDCORE (the
// `record` of ContainerRecordSnapshot), none naming the container's empty
// space; points are container window coordinates. Each call queues the
// action for the container's own thread (the records are the program's
// memory, touched there only), which changes the records and tells the
// owner, sending as PM does when the owner is on that thread. An action on
// a record that has gone by then is dropped. ClickAt takes a plain click,
// Key takes Enter (CN_ENTER with the cursored record), the space bar and
// the cursor keys, and Type goes to an in-place edit.
//
// Mouse button 1 on a record: it becomes the selection; with KC_CTRL it
// changes alone, with KC_SHIFT the records from the last click on are
// selected (CCS_EXTENDSEL). One CN_EMPHASIS per record that changes.
Event ClickRecord(HWND cnr, const RECORDCORE* record, USHORT keys = 0);
// A double click: its first click selects, then CN_ENTER (fKey FALSE) with
// the record, or none on empty space.
Event DoubleClickRecord(HWND cnr, const RECORDCORE* record);
Event DoubleClickAt(HWND cnr, LONG x, LONG y);
// Mouse button 2 clicked: the pointer moves there (the middle of the
// record), then CN_CONTEXTMENU with the record under it, or none.
Event ContextMenuOnRecord(HWND cnr, const RECORDCORE* record);
Event ContextMenuAt(HWND cnr, LONG x, LONG y);
// A drag with mouse button 2 begins there: CN_INITDRAG (CNRDRAGINIT).
Event DragRecord(HWND cnr, const RECORDCORE* record);
Event DragAt(HWND cnr, LONG x, LONG y);
// Ctrl+/ and Ctrl+\: every record selected, or none (not in a
// single-selection container).
Event SelectAllRecords(HWND cnr);
Event DeselectAllRecords(HWND cnr);
// An in-place edit of the record's name as the view shows it (column -1)
// or of a text column of the detail view opens: CN_BEGINEDIT, the edit
// window CID_MLE holding the text. What is typed goes there (Type on the
// container or on the edit window). It ends keeping the text
// (CN_REALLOCPSZ, the edit window still there, then CN_ENDEDIT) or not
// (CN_ENDEDIT). Without a record it is the edit of the record the cursor is
// on when the container takes it (a desktop's F2): of its name, or in the
// detail view (column -1) of its first text column that is not read-only.
Event BeginRecordEdit(HWND cnr, const RECORDCORE* record, LONG column = -1);
Event EndRecordEdit(HWND cnr, bool keep = true);
// The scroll bars, by so many pixels right and down: CN_SCROLL.
Event ScrollContainer(HWND cnr, LONG dx, LONG dy);
// Something the drag engine carries is over the container (CN_DRAGOVER,
// or CN_DRAGAFTER with CA_ORDEREDTARGETEMPH outside the icon view), leaves
// it (CN_DRAGLEAVE) or is dropped on it (CN_DROP). The owner's answer to
// the last drag over is in the state copy.
Event DragOverContainer(HWND cnr, PDRAGINFO info, LONG x, LONG y);
Event DragLeaveContainer(HWND cnr, PDRAGINFO info);
Event DropOnContainer(HWND cnr, PDRAGINFO info, LONG x, LONG y);

// Notebooks: a click on a page's tab (not taken when the page shows none:
// a minor page without a tab is reached with the arrows), and the arrows
// beside the status line (not taken at the first or last page). The owner
// hears BKN_PAGESELECTED of a turn, from the notebook's thread.
Event ClickNotebookTab(HWND book, ULONG pageId);
Event NotebookNextPage(HWND book);
Event NotebookPreviousPage(HWND book);

// A file drag (DrgDragFiles; `drag` is its window, which holds a
// DragSnapshot): the user drops it on a directory, given as an OS/2 path
// ("C:\music") or as a Linux path ("/home/me/music", from a desktop file
// manager). The directory must exist; nothing is queued otherwise, and the drag goes
// on. The dragging thread then has each file rendered there, under its full
// name in it, also one too long for an OS/2 path: the renderer refuses that
// one file, not the drop.
Event DropOnDirectory(HWND drag, const std::string& os2Dir);
Event DropOnLinuxDirectory(HWND drag, const std::string& linuxDir);
// The user ends the drag without a drop (Escape, a release over no target).
Event CancelDrag(HWND drag);

// The file dialog's list (FILEDLG_ID_LIST of the dialog): a click on an
// entry by its name (a file's name goes into the name field) and a double
// click (a directory, ".." too, is entered; a file is taken as OK takes
// it). The name field and the buttons take the generic calls.
Event SelectFileEntry(HWND list, const std::string& name);
Event OpenFileEntry(HWND list, const std::string& name);

// --- list boxes and combo boxes (controls/listitems.cpp, combobox.cpp) ------
// Typing into a combo box's entry line and the keys of a list are Type and
// Key; a click on the list's items is ClickAt.
// A click on an item of a list box or of a combo box's list. A list box
// selects it (an LS_MULTIPLESEL box toggles it) and posts LN_SELECT; a
// combo box selects it, shows its text in the entry line, closes a
// drop-down list and posts CBN_LBSELECT, then CBN_EFCHANGE when the text
// changed. Also for the item selected already: the user chose it again.
Event SelectItem(HWND list, LONG index);
// A double click on an item: chosen as above, then LN_ENTER (a combo box:
// CBN_ENTER).
Event DoubleClickItem(HWND list, LONG index);
// The list scrolled so that this item is the first shown (LN_SCROLL, a
// combo box: CBN_LBSCROLL).
Event ScrollItems(HWND list, LONG top);
// The button of a drop-down combo box: its list drops down (CBN_SHOWLIST)
// or closes. A CBS_SIMPLE box, whose list is always shown, refuses.
Event ShowComboList(HWND combo, bool show);

// --- spin buttons (controls/spinbutton.cpp) -----------------------------------
// Typing into the field and the up and down keys are Type and Key.
// A click on the up or down arrow of a master spin button: the servant of
// it that has the focus, else the master itself, steps its value (round
// from one end to the other) and posts SPBN_UPARROW or SPBN_DOWNARROW,
// SPBN_CHANGE when the field changed, and SPBN_ENDSPIN.
Event SpinUp(HWND spin);
Event SpinDown(HWND spin);

// --- The controls library (defined in platform/panelkit, os2panelkit) -------
// The user drags a toolbar to the left side of its parent (vertical) or
// back to the top. The toolbar lays itself out anew on its own thread and
// tells its owner (WM_CONTROL TBN_LAYOUTCHANGED); nothing happens when it
// lies there already.
Event DockToolbar(HWND toolbar, bool vertical);
// A click on an entry of a directory chooser's list: it becomes the
// selected one.
Event SelectDirectory(HWND list, LONG index);
// A double click on an entry (Enter on it): the chooser goes into that
// directory (".." goes up), on its own thread.
Event OpenDirectory(HWND list, LONG index);

}  // namespace os2::pm::input
