// Containers (WC_CONTAINER), in three files: container.cpp (the state, the
// layout, the program's messages on records, columns and views),
// container_user.cpp (what the user does: selection and emphasis, Enter,
// pop-up menus, drags, in-place editing, scrolling, and the input calls)
// and this header, which they share.
//
// The records are the program's memory, and the program writes them on the
// container's thread without any lock (it sets CRA_SELECTED, swaps text
// pointers, frees texts). So the container touches them only on its own
// thread, in its window procedure, and keeps a copy of what it drew for the
// state copy and other threads. An input call therefore only queues the
// user's action and posts PMM_CNRACTION to the container; the container
// acts on its thread and sends its notifications to an owner on that
// thread, as PM does: the notification's record lives while it is sent and
// the owner's answer counts (CN_REALLOCPSZ, CN_DRAGOVER).
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pm/controls/control.h"

namespace os2::pm {

// The user did something to a container: the action waits in its state.
inline constexpr ULONG PMM_CNRACTION = 0x0FC0;

namespace cnr {

// Geometry without a display (pixels).
inline constexpr LONG kIconCx = 32;  // an icon; CNRINFO slBitmapOrIcon may set another size
inline constexpr LONG kMiniIconCx = 16;
inline constexpr LONG kIconCellCx = 96;             // a place of the icon view's grid
inline constexpr LONG kTitleCy = FONT_CELL_CY + 4;  // the container title, the column titles
inline constexpr LONG kGap = 4;                     // between an icon and its text, around texts
// Characters the edit window takes.
inline constexpr ULONG kEditLimit = 4096;

// What the container last drew of a record, read from the record on the
// container's thread.
struct Drawn {
    RECORDCORE* p = nullptr;
    ULONG attr = 0;
    std::string icon, name, text;  // pszIcon, pszName, pszText
    HPOINTER hptr = 0, hptrMini = 0;
    std::vector<std::string> cols;  // in column order
};

struct Column {
    FIELDINFO* p = nullptr;
    std::string title;
    ULONG flData = 0, flTitle = 0, offStruct = 0, cxWidth = 0;
};

// A block the container gave out: a record with the program's extra bytes,
// or a column.
struct Block {
    std::unique_ptr<std::byte[]> mem;
    size_t size = 0;
    bool inserted = false;
};

enum class Act {
    Click,
    DoubleClick,
    ContextMenu,
    Drag,
    Key,
    SelectAll,
    DeselectAll,
    BeginEdit,
    Type,
    EndEdit,
    Scroll
};

// A user's action, waiting for the container's thread.
struct Action {
    Act kind = Act::Click;
    bool byPoint = false;  // at `at`, else on `rec` (none: empty space)
    const RECORDCORE* rec = nullptr;
    POINTL at{};      // window coordinates
    USHORT keys = 0;  // KC_SHIFT, KC_CTRL (clicks); the VK_* (keys)
    char ch = 0;
    LONG column = -1;     // BeginEdit: the detail column, -1 the name
    bool accept = true;   // EndEdit
    std::string text;     // Type
    LONG dx = 0, dy = 0;  // Scroll
};

// An in-place edit under way.
struct Edit {
    RECORDCORE* rec = nullptr;
    FIELDINFO* field = nullptr;  // its column; none for the name
    PSZ* target = nullptr;       // the record's text field being edited
    HWND window = 0;             // CID_MLE
    bool ending = false;         // CN_REALLOCPSZ and CN_ENDEDIT under way
};

// Where everything stands in the current view.
struct Layout {
    ULONG view = CV_ICON;
    bool mini = false;
    LONG iconCx = kIconCx, iconCy = kIconCx;
    LONG titleCy = 0, columnTitleCy = 0;
    RECTL viewport{};               // where records show, window coordinates
    std::vector<RECTL> rects;       // per record, after scrolling
    std::vector<RECTL> textRects;   // the part of each that holds its name (icon, name, text views)
    std::vector<LONG> colX, colCx;  // detail columns, after scrolling
    SIZEL workspace{};
};

struct ContainerState final : ControlState {
    bool miniRecords = false;                               // CCS_MINIRECORDCORE: records are MINIRECORDCORE
    std::map<const void*, Block> records;                   // every record given out and not freed
    std::map<const void*, Block> fields;                    // every column given out and not freed
    std::vector<Drawn> items;                               // the records inserted, in item order
    mutable std::unordered_map<const void*, size_t> where;  // items' positions, when not stale
    mutable bool whereStale = true;
    std::vector<Column> columns;  // the columns inserted, left to right
    CNRINFO info{};               // what CM_SETCNRINFO took
    std::string title;            // info.pszCnrTitle as drawn
    LONG scrollX = 0, scrollY = 0;
    const RECORDCORE* anchor = nullptr;  // where a shift click's range begins
    bool sourceEmphasis = false;
    Edit edit;
    bool dragOver = false;
    const RECORDCORE* dragTarget = nullptr;
    ULONG dragAnswer = 0;
    std::deque<Action> actions;  // the user's, for PMM_CNRACTION

    void Created(Window& w) override;
    bool Type(Window& w, std::string_view text) override;
    Handled Key(Window& w, USHORT vk, char ch) override;
    Handled Click(Window& w, POINTL at) override;
    ControlSnapshot Snapshot(const Window& w) const override;

    // With the lock held.
    // The index of an inserted record, -1 when it is none of them.
    long IndexOf(const void* rec) const;
    // The records were inserted, removed or moved.
    void Moved() { whereStale = true; }
    // Reads a record afresh (on the container's thread only).
    void Read(Drawn& d) const;
    void ReadAll() {
        for (Drawn& d : items) Read(d);
    }
    // Links the inserted records (and columns) through their next fields
    // in order.
    void Relink();
    Layout Lay(const Window& w) const;
    // Keeps the scroll position within the workspace.
    void ClampScroll(const Window& w);
    // Queues a user's action; false when the container cannot take it.
    bool Queue(Window& w, Action a);
};

// A record's new attributes.
struct Change {
    RECORDCORE* rec = nullptr;
    ULONG attr = 0;
};

// A point of a window in desktop coordinates (lock held).
POINTL LockedToDesktop(const Window& w, POINTL at);

// The selection kind of a container's style.
ULONG SelectionOf(ULONG style);

// Tells the owner of the container: sent when the owner is on this thread
// (mp2 may point at the caller's record), posted otherwise, with a copy of
// `bytes` bytes of mp2's record that stays valid for the next 63 such
// posts. The owner's answer, 0 when posted.
MRESULT TellOwner(HWND cnr, USHORT code, MPARAM mp2, size_t bytes = 0);

// What the user does, on the container's thread (container_user.cpp).
// Handles the next queued action.
void PerformAction(HWND cnr);
// Writes new attributes into records, draws them, and tells the owner of
// each change of selection, cursor or in-use emphasis (CN_EMPHASIS), in the
// order given (on the container's thread).
void ApplyEmphasis(HWND cnr, std::vector<Change> changes);
// Opens an in-place edit of the record's name (column -1) or a detail
// column; false when it cannot be edited.
bool BeginEdit(HWND cnr, RECORDCORE* rec, FIELDINFO* field);
// Ends the edit under way, keeping the text or not.
void EndEdit(HWND cnr, bool accept);
// Scrolls by so many pixels and tells the owner.
bool Scroll(HWND cnr, ULONG direction, LONG amount);
// A drag over the container (DM_DRAGOVER, DM_DRAGLEAVE, DM_DROP).
MRESULT DragMessage(HWND cnr, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace cnr
}  // namespace os2::pm
