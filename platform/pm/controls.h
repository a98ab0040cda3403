// State records of the standard controls and the actions the input
// interface takes on them.
#pragma once

#include <string>
#include <vector>

#include "pm/core.h"

namespace os2::pm {

struct ButtonState : ControlState {
    ULONG checked = 0;  // 0, 1, or 2 (indeterminate)
    bool hilite = false;
    std::string Describe() const override;
};

struct StaticState : ControlState {
    ULONG handle = 0;  // bitmap or icon of SS_BITMAP / SS_ICON
    std::string Describe() const override;
};

struct EntryFieldState : ControlState {
    ULONG limit = ENTRYFIELD_DEFAULT_LIMIT;
    bool readOnly = false;
    bool changed = false;
    USHORT selFirst = 0;
    USHORT selLast = 0;
    std::string Describe() const override;
};

struct MenuEntry {
    MENUITEM item{};
    std::string text;
};

struct MenuState : ControlState {
    std::vector<MenuEntry> items;
    bool popupActive = false;  // WinPopupMenu runs it now
    bool popupEnded = false;
    ULONG popupChoice = 0;  // 0: dismissed without a choice
    std::string Describe() const override;
};

// The buttons of w's group (WS_GROUP to the next WS_GROUP).
std::vector<HWND> LockedButtonGroup(Window* w);
// A click: automatic buttons change, the owner gets the notification or
// command through its queue.
bool ButtonClick(HWND hwnd);
// Sets an entry field's text, cut at its limit.
bool EntryFieldSetText(HWND hwnd, const char* text);
// The same from a thread that is not the field's: the owner hears of the
// change (EN_CHANGE) through its queue.
bool EntryFieldSetTextAndPost(HWND hwnd, const char* text);
void RegisterMenuClass();
// The item id in menu (or its submenus): the menu window holding it.
HWND LockedMenuHolding(HWND menu, USHORT id, MenuEntry** entry);

}  // namespace os2::pm
