// What each control's own file uses: registering its class with its
// state, reaching that state under the lock in one line, telling the owner,
// and the codes a dialog asks of its controls (defined in control.cpp).
// Every standard class lives in a file of its own beside this one; generic
// code reaches a control only through the ControlState hooks (core.h).
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>

#include "pm/core.h"
#include "pm/queue.h"

namespace os2::pm {

// What a control is to its dialog (ControlState::DialogCode), as PM's
// WM_QUERYDLGCODE answers.
inline constexpr ULONG kDlgEntryField = 0x0001;
inline constexpr ULONG kDlgButton = 0x0002;
inline constexpr ULONG kDlgRadioButton = 0x0004;
inline constexpr ULONG kDlgStatic = 0x0008;
inline constexpr ULONG kDlgDefault = 0x0010;  // the default push button
inline constexpr ULONG kDlgPushButton = 0x0020;
inline constexpr ULONG kDlgCheckBox = 0x0040;
inline constexpr ULONG kDlgMenu = 0x0100;
inline constexpr ULONG kDlgMle = 0x0400;

// Registers a standard class whose windows each get a T as their state.
template <class T>
void RegisterControlClass(const char* name, PFNWP proc, ULONG cbWords = 8) {
    RegisterStdClass(name, proc, 0, cbWords,
                     []() -> std::unique_ptr<ControlState> { return std::make_unique<T>(); });
}

// Runs f(state, window) with the lock held when hwnd names a window whose
// state is a T, and gives its result; R{} (false for an f without result)
// when there is no such window.
template <class T, class F>
auto WithState(HWND hwnd, F&& f) {
    using R = std::invoke_result_t<F, T&, Window&>;
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    T* s = StateOf<T>(w);
    if constexpr (std::is_void_v<R>) {
        if (s) f(*s, *w);
        return s != nullptr;
    } else {
        return s ? f(*s, *w) : R{};
    }
}

// Posts WM_CONTROL(id, code) with mp2 (the control itself by default) to
// the control's owner; false when it has none.
bool LockedNotifyOwner(Window& w, USHORT code, MPARAM mp2 = nullptr);
// The same without the lock, sent when the owner is on this thread (the
// program acted on its own control), posted otherwise.
void NotifyOwner(HWND hwnd, USHORT code);

// The standard classes, registered once when the window manager starts.
void RegisterStandardControls();
void RegisterButtonClass();      // button.cpp
void RegisterStaticClass();      // static.cpp
void RegisterEntryFieldClass();  // entryfield.cpp
void RegisterMenuClass();        // menu.cpp
void RegisterContainerClass();   // container.cpp
void RegisterNotebookClass();    // notebook.cpp
void RegisterDragClass();        // drag.cpp: the window of a file drag
void RegisterFileDialogClass();  // filedlg.cpp: the file dialog's list

// --- list boxes, combo boxes, multi-line entry fields, spin buttons ---------
void RegisterListBoxClass();     // listbox.cpp
void RegisterComboBoxClass();    // combobox.cpp
void RegisterMleClass();         // mle.cpp
void RegisterSpinButtonClass();  // spinbutton.cpp
// The id of the container's in-place edit window, an MLE (PM's CID_MLE,
// which the container's header declares).
inline constexpr ULONG kContainerEditId = 0x7FFA;
// The WM_CONTROL code that edit window posts to its owner when Enter ends
// the edit; mp2 is the MLE. Beyond every MLN_* code of PM.
inline constexpr USHORT kMleEditEnded = 0x8000;

}  // namespace os2::pm
