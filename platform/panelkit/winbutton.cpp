// The bitmap push button ("WC_WINBUTTON"): "#<id>" texts show bitmaps of
// the program's own resources (the first normal, the second pressed), any
// other text makes a text button; a click posts WM_COMMAND to the owner,
// as a push button does.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os2/pmgpi.h"
#include "os2/pmres.h"
#include "os2/pmstdctl.h"
#include "panelkit/classes.h"
#include "panelkit/panelkit.h"
#include "pm/controls/pushbutton.h"

namespace os2::panelkit {
namespace {

using namespace os2::pm;

// The normal picture and the pressed one; further ids are not shown.
constexpr size_t kMaxBitmaps = 2;

struct ButtonText {
    std::vector<ULONG> ids;
    std::string label;
};

// "#5003#5103\tSettings": ids 5003 and 5103, label "Settings". A text that
// does not start with "#" and a digit is all label.
ButtonText Parse(std::string_view text) {
    ButtonText t;
    size_t at = 0;
    auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    while (at < text.size() && text[at] == '#' && digit(at + 1)) {
        ULONG id = 0;
        size_t i = at + 1;
        // Resource ids are 16-bit: longer numbers name none of them.
        for (; digit(i); ++i) id = id > 0xFFFF ? id : id * 10 + ULONG(text[i] - '0');
        if (t.ids.size() < kMaxBitmaps) t.ids.push_back(id > 0xFFFF ? 0 : id);
        at = i;
    }
    if (at == 0) {
        t.label = text;
    } else {
        if (at < text.size() && text[at] == '\t') ++at;
        t.label = text.substr(at);
    }
    return t;
}

struct WinButtonState final : ControlState {
    std::vector<ULONG> ids;      // as the text names them
    std::vector<ULONG> handles;  // loaded, one per id
    std::string label;
    bool hilite = false;

    void SetTextFromThread(Window& w, std::string_view text) override {
        LockedStoreText(w, text);
        // Pictures are loaded on the button's own thread.
        LockedPost(&w, PKM_LOADBITMAPS, nullptr, nullptr);
    }
    Handled Click(Window& w, POINTL) override {
        if (Window* o = LockedFind(w.owner))
            LockedPost(o, WM_COMMAND, MPFROMSHORT(USHORT(w.id)), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        return Handled::Yes;
    }
    Handled Key(Window& w, USHORT vk, char ch) override {
        return vk == VK_SPACE || (!vk && ch == ' ') ? Click(w, POINTL{0, 0}) : Handled::No;
    }
    ULONG DialogCode(const Window& w) const override {
        return kDlgButton | kDlgPushButton | ((w.style & BS_DEFAULT) ? kDlgDefault : 0);
    }
    ControlSnapshot Snapshot(const Window& w) const override {
        return WinButtonSnapshot{ids, handles, label, hilite, (w.style & BS_DEFAULT) != 0};
    }
};

// Takes the pictures the button's text names, in place of those it had.
void LoadBitmaps(HWND hwnd) {
    std::string text;
    if (!WithState<WinButtonState>(hwnd, [&](WinButtonState&, Window& w) { text = w.text; })) return;
    ButtonText parsed = Parse(text);
    std::vector<ULONG> handles;
    for (ULONG id : parsed.ids) handles.push_back(id ? GpiLoadBitmap(0, NULLHANDLE, id, 0, 0) : 0);
    std::vector<ULONG> old = handles;
    WithState<WinButtonState>(hwnd, [&](WinButtonState& s, Window& w) {
        s.ids = std::move(parsed.ids);
        s.label = std::move(parsed.label);
        std::swap(s.handles, old);
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    for (ULONG h : old)
        if (h) GpiDeleteBitmap(h);
}

MRESULT WinButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
        case PKM_LOADBITMAPS:
            LoadBitmaps(hwnd);
            return nullptr;
        case WM_SETWINDOWPARAMS: {
            MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
            auto* wp = static_cast<PWNDPARAMS>(mp1);
            if (wp && (wp->fsStatus & WPM_TEXT)) LoadBitmaps(hwnd);
            return r;
        }
        case WM_DESTROY: {
            std::vector<ULONG> handles;
            WithState<WinButtonState>(hwnd,
                                      [&](WinButtonState& s, Window&) { std::swap(handles, s.handles); });
            for (ULONG h : handles)
                if (h) GpiDeleteBitmap(h);
            return nullptr;
        }
        default:
            if (std::optional<MRESULT> r = ButtonMessage<WinButtonState>(hwnd, msg, mp1)) return *r;
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void RegisterWinButtonClass() {
    RegisterControlClass<WinButtonState>(WC_WINBUTTON, WinButtonProc);
}

}  // namespace os2::panelkit
