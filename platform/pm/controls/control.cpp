/*
 * Tells a control's owner of events through WM_CONTROL and registers the standard classes.
 * LockedNotifyOwner expects the lock held and only posts; NotifyOwner takes the lock itself.
 */
#include "pm/controls/control.h"

#include "pm/frame.h"

namespace os2::pm {

bool LockedNotifyOwner(Window& w, USHORT code, MPARAM mp2) {
    Window* o = LockedFind(w.owner);
    if (!o) return false;
    return LockedPost(o, WM_CONTROL, MPFROM2SHORT(USHORT(w.id), code), mp2 ? mp2 : MPFROMHWND(w.handle));
}

void NotifyOwner(HWND hwnd, USHORT code) {
    HWND owner;
    ULONG id;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w) return;
        owner = w->owner;
        id = w->id;
    }
    // Runs on copied values after the lock is released, since a sent message enters the owner's
    // window procedure before returning.
    if (owner) Notify(owner, WM_CONTROL, MPFROM2SHORT(USHORT(id), code), MPFROMHWND(hwnd));
}

void RegisterStandardControls() {
    RegisterFrameClasses();
    RegisterMenuClass();
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterEntryFieldClass();
    RegisterListBoxClass();
    RegisterComboBoxClass();
    RegisterMleClass();
    RegisterSpinButtonClass();
    RegisterNotebookClass();
    RegisterDragClass();
    RegisterFileDialogClass();
    RegisterContainerClass();
}

}  // namespace os2::pm
