/*
 * Opens the client's pop-up menus at the mouse pointer and reads or changes single item attributes
 * by menu messages, so each item's state lives in the menu itself.
 */
#include "shell/popups.h"

PopupMenuSet PopupMenus = {0, 0, 0, 0};

void MainPopupAtPointer(HWND client, HWND menu) {
    POINTL at = {};
    WinQueryPointerPos(HWND_DESKTOP, &at);
    WinPopupMenu(HWND_DESKTOP, client, menu, at.x, at.y, 0, MAIN_POPUP_FLAGS);
}

void MainEnableMenuItem(HWND menu, USHORT id, BOOL enable) {
    // The mask limits the change to MIA_DISABLED, so a check mark survives.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
               MPFROM2SHORT(MIA_DISABLED, enable ? 0 : MIA_DISABLED));
}

USHORT MainQueryChecked(HWND menu, USHORT id) {
    return SHORT1FROMMR(
               WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_CHECKED))) &
           MIA_CHECKED;
}
