// Spin buttons (WC_SPINBUTTON): a field that shows a current value, a
// number within limits (SPBM_SETLIMITS) or an index into an array of texts
// (SPBM_SETARRAY, copied). The arrows, the up and down keys and
// SPBM_SPINUP/SPBM_SPINDOWN step the value, round from one end to the
// other. A master (SPBS_MASTER) has the arrows; they spin whichever
// servant of it (SPBM_SETMASTER) has the focus, else the master itself.
//
// What the user types (not SPBS_READONLY; SPBS_NUMERICONLY takes digits
// and the minus sign only, up to the limit, SPBM_SETTEXTLIMIT) stays text
// in the field, valid or not, until SPBM_QUERYVALUE decides by its flag:
// - SPBQ_UPDATEIFVALID: a valid text becomes the value; an invalid one
//   stays in the field and the value stays.
// - SPBQ_ALWAYSUPDATE: the same, but an invalid text gives way to the
//   value's own text.
// - SPBQ_DONOTUPDATE: nothing changes.
// The query answers TRUE when the field's text is valid (a number within
// the limits, or one of the array's texts as it stands). Its number
// (buffer size 0) is the value the field stands for when valid, else the
// current value; its text is what the field shows once the flag has acted.
//
// The owner hears SPBN_CHANGE once per change of the field (sent for the
// program's own changes on its thread, posted for the user's), and for each
// spin of the user SPBN_UPARROW or SPBN_DOWNARROW, then SPBN_CHANGE, then
// SPBN_ENDSPIN.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "os2/pmgpi.h"
#include "pm/controls/textedit.h"
#include "pm/pminput.h"

namespace os2::pm {
namespace {

// The arrows of a master: this wide, at the right of its window, the up
// arrow above the down arrow.
constexpr LONG kArrowsCx = 2 * FONT_CELL_CX;

bool LockedUserSpins(HWND hwnd, bool up);

struct SpinButtonState final : ControlState {
    bool numeric = true;                     // limits, else an array of texts
    LONG lower = 0, upper = 0;               // numeric limits
    std::vector<std::string> texts;          // the array
    LONG value = 0;                          // the number, or the index into texts
    ULONG limit = ENTRYFIELD_DEFAULT_LIMIT;  // characters the user may type
    HWND master = 0;                         // a servant's master (SPBM_SETMASTER)

    std::string TextOf(LONG v) const {
        if (numeric) return std::to_string(v);
        return v >= 0 && size_t(v) < texts.size() ? texts[size_t(v)] : std::string();
    }
    // The value a text stands for, when it stands for one.
    std::optional<LONG> Parse(std::string_view t) const {
        if (!numeric) {
            auto it = std::find(texts.begin(), texts.end(), t);
            if (it == texts.end()) return std::nullopt;
            return LONG(it - texts.begin());
        }
        size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
        if (i == t.size() || t.size() - i > 10) return std::nullopt;
        int64_t n = 0;
        for (size_t k = i; k < t.size(); ++k) {
            if (t[k] < '0' || t[k] > '9') return std::nullopt;
            n = n * 10 + (t[k] - '0');
        }
        if (t[0] == '-') n = -n;
        if (n < lower || n > upper) return std::nullopt;
        return LONG(n);
    }
    bool Accepts(const Window& w, char c) const {
        return !(w.style & SPBS_NUMERICONLY) || (c >= '0' && c <= '9') || c == '-';
    }

    // The field's text; true when it differs from what it showed.
    bool TakeText(Window& w, std::string_view t) { return LockedTakeText(w, t); }
    bool ShowValue(Window& w) {
        LockedNotify(w.handle, ChangeKind::ControlState);
        return TakeText(w, TextOf(value));
    }
    // Steps from the value the field stands for (else the current one),
    // round from one end to the other; true when the field changed.
    bool Spin(Window& w, LONG steps) {
        if (std::optional<LONG> typed = Parse(w.text)) value = *typed;
        int64_t first = numeric ? lower : 0;
        int64_t count = numeric ? int64_t(upper) - lower + 1 : int64_t(texts.size());
        if (count <= 0) return false;
        int64_t at = (int64_t(value) - first + steps % count) % count;
        value = LONG(first + (at + count) % count);
        return ShowValue(w);
    }
    // The user's spin of this spin button.
    void UserSpins(Window& w, bool up) {
        bool changed = Spin(w, up ? 1 : -1);
        LockedNotifyOwner(w, up ? SPBN_UPARROW : SPBN_DOWNARROW);
        if (changed) LockedNotifyOwner(w, SPBN_CHANGE);
        LockedNotifyOwner(w, SPBN_ENDSPIN);
    }
    void UserTypes(Window& w, std::string_view t) {
        if (TakeText(w, t.substr(0, std::min<size_t>(t.size(), limit)))) LockedNotifyOwner(w, SPBN_CHANGE);
    }

    void SetTextFromThread(Window& w, std::string_view text) override {
        if (TakeText(w, text)) LockedNotifyOwner(w, SPBN_CHANGE);
    }
    bool Type(Window& w, std::string_view text) override {
        if (w.style & SPBS_READONLY) return false;
        for (char c : text)
            if (!Accepts(w, c)) return false;
        UserTypes(w, text);
        return true;
    }
    Handled Key(Window& w, USHORT vk, char ch) override {
        if (vk == VK_UP || vk == VK_DOWN) {
            UserSpins(w, vk == VK_UP);
            return Handled::Yes;
        }
        bool readOnly = (w.style & SPBS_READONLY) != 0;
        if (vk == VK_BACKSPACE) {
            if (!readOnly && !w.text.empty())
                UserTypes(w, std::string_view(w.text).substr(0, w.text.size() - 1));
            return Handled::Yes;
        }
        if (vk || UCHAR(ch) < 0x20) return Handled::No;
        if (!readOnly && Accepts(w, ch) && w.text.size() < limit) UserTypes(w, w.text + ch);
        return Handled::Yes;
    }
    Handled Click(Window& w, POINTL at) override {
        if ((w.style & SPBS_MASTER) && at.x >= w.cx - kArrowsCx) LockedUserSpins(w.handle, at.y >= w.cy / 2);
        return Handled::Yes;
    }
    ControlSnapshot Snapshot(const Window& w) const override {
        SpinButtonSnapshot s;
        s.numeric = numeric;
        s.value = value;
        s.lower = lower;
        s.upper = upper;
        s.texts = texts;
        s.shown = w.text;
        s.valid = Parse(w.text).has_value();
        s.readOnly = (w.style & SPBS_READONLY) != 0;
        s.numericOnly = (w.style & SPBS_NUMERICONLY) != 0;
        s.master = (w.style & SPBS_MASTER) != 0;
        s.masterWindow = master;
        s.justify = w.style & SPBS_JUSTCENTER;
        s.limit = limit;
        return s;
    }
};

// SPBM_QUERYVALUE: the flag acts on the field, then the number or the text
// goes to the caller's storage.
bool QueryValue(SpinButtonState& s, Window& w, PVOID storage, USHORT cch, USHORT flag, bool& fieldChanged) {
    std::optional<LONG> typed = s.Parse(w.text);
    LONG number = s.value;
    if (flag == SPBQ_UPDATEIFVALID || flag == SPBQ_ALWAYSUPDATE) {
        if (typed) {
            s.value = number = *typed;
            LockedNotify(w.handle, ChangeKind::ControlState);
        } else if (flag == SPBQ_ALWAYSUPDATE) {
            fieldChanged = s.ShowValue(w);
        }
    } else if (typed) {
        number = *typed;
    }
    if (!storage) return typed.has_value();
    if (cch == 0) {
        std::memcpy(storage, &number, sizeof number);
    } else {
        size_t n = std::min<size_t>(w.text.size(), cch - 1u);
        std::memcpy(storage, w.text.data(), n);
        static_cast<char*>(storage)[n] = '\0';
    }
    return typed.has_value();
}

MRESULT SpinButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Runs f on the state; a change of the field is the program's own, and
    // the owner hears of it once the lock is let go.
    auto changing = [hwnd](auto&& f) {
        bool fieldChanged = false;
        bool result = false;
        WithState<SpinButtonState>(hwnd,
                                   [&](SpinButtonState& s, Window& w) { result = f(s, w, fieldChanged); });
        if (fieldChanged) NotifyOwner(hwnd, SPBN_CHANGE);
        return MRFROMLONG(result);
    };
    switch (msg) {
        case WM_SETWINDOWPARAMS: {
            std::optional<std::string_view> text = TextOfWindowParams(mp1);
            if (!text) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            return changing([&](SpinButtonState& s, Window& w, bool& changed) {
                changed = s.TakeText(w, *text);
                return true;
            });
        }
        case SPBM_SETLIMITS:
        case SPBM_OVERRIDESETLIMITS: {
            // mp1 the upper, mp2 the lower limit. The plain form brings the
            // value within them; the override leaves value and field alone.
            auto up = LONG(LONGFROMMP(mp1)), low = LONG(LONGFROMMP(mp2));
            return changing([&](SpinButtonState& s, Window& w, bool& changed) {
                if (up < low) return false;
                s.numeric = true;
                s.texts.clear();
                s.lower = low;
                s.upper = up;
                if (msg == SPBM_OVERRIDESETLIMITS) {
                    LockedNotify(w.handle, ChangeKind::ControlState);
                    return true;
                }
                s.value = std::clamp(s.value, low, up);
                changed = s.ShowValue(w);
                return true;
            });
        }
        case SPBM_QUERYLIMITS:
            return MRFROMLONG(WithState<SpinButtonState>(hwnd, [&](SpinButtonState& s, Window&) {
                if (auto* up = static_cast<LONG*>(PVOIDFROMMP(mp1))) *up = s.upper;
                if (auto* low = static_cast<LONG*>(PVOIDFROMMP(mp2))) *low = s.lower;
            }));
        case SPBM_SETARRAY: {
            // mp1 the texts, mp2 their number; the first shows.
            auto* array = static_cast<const char* const*>(PVOIDFROMMP(mp1));
            USHORT count = array ? SHORT1FROMMP(mp2) : 0;
            return changing([&](SpinButtonState& s, Window& w, bool& changed) {
                s.numeric = false;
                s.texts.assign(count, std::string());
                for (USHORT i = 0; i < count; ++i)
                    if (array[i]) s.texts[i] = array[i];
                s.value = 0;
                changed = s.ShowValue(w);
                return true;
            });
        }
        case SPBM_SETCURRENTVALUE: {
            // A number within the limits, or an index into the array.
            auto v = LONG(LONGFROMMP(mp1));
            return changing([&](SpinButtonState& s, Window& w, bool& changed) {
                bool ok = s.numeric ? v >= s.lower && v <= s.upper : v >= 0 && size_t(v) < s.texts.size();
                if (!ok) return false;
                s.value = v;
                changed = s.ShowValue(w);
                return true;
            });
        }
        case SPBM_SPINUP:
        case SPBM_SPINDOWN: {
            auto steps = LONG(LONGFROMMP(mp1));
            return changing([&](SpinButtonState& s, Window& w, bool& changed) {
                changed = s.Spin(w, msg == SPBM_SPINUP ? steps : -steps);
                return true;
            });
        }
        case SPBM_QUERYVALUE:
            return changing([&](SpinButtonState& s, Window& w, bool& changed) {
                return QueryValue(s, w, PVOIDFROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), changed);
            });
        case SPBM_SETTEXTLIMIT:
            return MRFROMLONG(WithState<SpinButtonState>(hwnd, [&](SpinButtonState& s, Window& w) {
                s.limit = SHORT1FROMMP(mp1);
                LockedNotify(w.handle, ChangeKind::ControlState);
            }));
        case SPBM_SETMASTER:
            return MRFROMLONG(WithState<SpinButtonState>(hwnd, [&](SpinButtonState& s, Window& w) {
                s.master = HWNDFROMMP(mp1);
                LockedNotify(w.handle, ChangeKind::ControlState);
            }));
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// A master's arrows spin its servant that has the focus, else the master.
bool LockedUserSpins(HWND hwnd, bool up) {
    Window* w = LockedFind(hwnd);
    SpinButtonState* s = StateOf<SpinButtonState>(w);
    if (!s || !LockedReachable(w)) return false;
    Window* f = LockedFind(TheCore().focus);
    if (SpinButtonState* servant = StateOf<SpinButtonState>(f);
        servant && servant != s && servant->master == hwnd && LockedReachable(f)) {
        servant->UserSpins(*f, up);
        return true;
    }
    s->UserSpins(*w, up);
    return true;
}

}  // namespace

namespace input {

Event SpinUp(HWND spin) {
    return QueueInput(spin, Reach::Any, [spin](Window&) { return LockedUserSpins(spin, true); });
}

Event SpinDown(HWND spin) {
    return QueueInput(spin, Reach::Any, [spin](Window&) { return LockedUserSpins(spin, false); });
}

}  // namespace input

void RegisterSpinButtonClass() {
    RegisterControlClass<SpinButtonState>(WC_SPINBUTTON, SpinButtonProc);
}

}  // namespace os2::pm
