// Buttons (WC_BUTTON): push buttons, check boxes and radio buttons with
// their groups.
#include <algorithm>
#include <vector>

#include "pm/controls/pushbutton.h"

namespace os2::pm {
namespace {

ULONG KindOf(const Window& w) {
    return w.style & BS_PRIMARYSTYLES;
}

bool IsPush(ULONG kind) {
    return kind == BS_PUSHBUTTON || kind == BS_USERBUTTON;
}

bool IsRadio(ULONG kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

struct ButtonState final : ControlState {
    ULONG checked = 0;    // 0, 1, or 2 (indeterminate)
    bool hilite = false;  // shown pressed (BM_SETHILITE)

    Handled Click(Window& w, POINTL) override;
    // The space bar presses a button as a click does.
    Handled Key(Window& w, USHORT vk, char ch) override {
        return vk == VK_SPACE || (!vk && ch == ' ') ? Click(w, POINTL{0, 0}) : Handled::No;
    }
    ULONG DialogCode(const Window& w) const override {
        ULONG kind = KindOf(w);
        if (IsPush(kind)) return kDlgButton | kDlgPushButton | ((w.style & BS_DEFAULT) ? kDlgDefault : 0);
        return kDlgButton | (IsRadio(kind) ? kDlgRadioButton : kDlgCheckBox);
    }
    ControlSnapshot Snapshot(const Window& w) const override {
        return ButtonSnapshot{KindOf(w), checked, hilite, (w.style & BS_DEFAULT) != 0};
    }
};

// The buttons of w's group: from the WS_GROUP sibling at or before it to
// the next WS_GROUP sibling.
std::vector<Window*> LockedGroup(Window& w) {
    std::vector<Window*> group;
    Window* p = LockedFind(w.parent);
    if (!p) return group;
    auto& sib = p->children;
    auto it = std::find(sib.begin(), sib.end(), w.handle);
    if (it == sib.end()) return group;
    auto start = it;
    while (start != sib.begin()) {
        Window* s = LockedFind(*start);
        if (s && (s->style & WS_GROUP)) break;
        --start;
    }
    for (auto i = start; i != sib.end(); ++i) {
        Window* s = LockedFind(*i);
        if (!s) continue;
        if (i != start && (s->style & WS_GROUP)) break;
        if (StateOf<ButtonState>(s)) group.push_back(s);
    }
    return group;
}

// A click, by the user or BM_CLICK: an automatic button changes first, then
// its owner hears of it once, through its queue.
Handled ButtonState::Click(Window& w, POINTL) {
    ULONG kind = KindOf(w);
    if (kind == BS_AUTOCHECKBOX) checked = checked ? 0 : 1;
    if (kind == BS_AUTO3STATE) checked = (checked + 1) % 3;
    if (kind == BS_AUTORADIOBUTTON) {
        for (Window* g : LockedGroup(w))
            if (KindOf(*g) == BS_AUTORADIOBUTTON) StateOf<ButtonState>(g)->checked = 0;
        checked = 1;
    }
    LockedNotify(w.handle, ChangeKind::ControlState);
    if (Window* o = LockedFind(w.owner)) {
        if (IsPush(kind)) {
            ULONG msg = (w.style & BS_SYSCOMMAND) ? WM_SYSCOMMAND
                        : (w.style & BS_HELP)     ? WM_HELP
                                                  : WM_COMMAND;
            LockedPost(o, msg, MPFROMSHORT(USHORT(w.id)), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        } else {
            LockedNotifyOwner(w, BN_CLICKED);
        }
    }
    return Handled::Yes;
}

MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case BM_SETCHECK:
            // Programs set the state without hearing of it: pages that set
            // the box of their own notification would loop otherwise.
            return WithState<ButtonState>(hwnd, [&](ButtonState& s, Window& w) {
                ULONG old = s.checked;
                s.checked = std::min<ULONG>(SHORT1FROMMP(mp1), 2);
                LockedNotify(w.handle, ChangeKind::ControlState);
                return MRFROMLONG(old);
            });
        case BM_QUERYCHECK:
            return WithState<ButtonState>(hwnd,
                                          [](ButtonState& s, Window&) { return MRFROMLONG(s.checked); });
        case BM_QUERYCHECKINDEX: {
            // The index of the group's checked button, -1 for none.
            std::lock_guard lk(TheCore().mu);
            Window* w = LockedFind(hwnd);
            if (!StateOf<ButtonState>(w)) return MRFROMLONG(ULONG(-1));
            std::vector<Window*> group = LockedGroup(*w);
            for (size_t i = 0; i < group.size(); ++i)
                if (StateOf<ButtonState>(group[i])->checked) return MRFROMLONG(ULONG(i));
            return MRFROMLONG(ULONG(-1));
        }
        default:
            if (std::optional<MRESULT> r = ButtonMessage<ButtonState>(hwnd, msg, mp1)) return *r;
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void RegisterButtonClass() {
    RegisterControlClass<ButtonState>(WC_BUTTON, ButtonProc);
}

}  // namespace os2::pm
