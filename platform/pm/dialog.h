// Dialogs from templates, the modal dialog loop and what a modal window
// does to its owner (defined in dialog.cpp).
#pragma once

#include <vector>

#include "os2/pmwin.h"

struct DlgTemplate;

namespace os2::pm {

HWND CreateDialog(HWND parent, HWND owner, PFNWP proc, HMODULE hmod, const DlgTemplate& t, PVOID create);
// Runs a dialog modally with its owner disabled; DID_ERROR unless dismissed.
// A dialog dismissed already returns its result at once, unless it runs
// again (WinProcessDlg of a dialog that was dismissed before).
ULONG RunDialog(HWND dlg, bool again);

// What a modal window changed of its owner, to be put back at its end.
struct ModalOwner {
    std::vector<HWND> disabled;  // enabled again at the end
    HWND active = 0;             // active window and focus before the modal window took them
    HWND focus = 0;
    HWND topLevel = 0;  // the owner's top-level window: active when nothing else was
};
// Disables the top-level window that holds the owner of the modal window
// (the frame of a client, the dialog of a page) and keeps the active
// window and the focus from before it.
ModalOwner BeginModal(HWND modal, HWND owner);
// Enables what BeginModal disabled and, unless another window has been
// activated meanwhile, gives the activation and the focus back.
void EndModal(HWND modal, const ModalOwner& before);

}  // namespace os2::pm
