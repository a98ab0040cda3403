// Multi-line entry fields (WC_MLE): text with line breaks ('\n'), a cursor
// and a selection, cut at the field's limit however it comes. Every change
// of the text tells the owner MLN_CHANGE (sent for the program's own
// changes on its thread, posted for the user's and another thread's).
//
// The container's in-place edit window is an MLE with the id CID_MLE
// (0x7FFA, kContainerEditId in controls/control.h) that the container makes
// as its own child and owned window. In it Enter does not break the line:
// it ends the edit. The MLE posts its owner
//
//     WM_CONTROL(MPFROM2SHORT(CID_MLE, kMleEditEnded), the MLE's handle)
//
// (kMleEditEnded in controls/control.h) and changes nothing; the container
// then reads the text (WinQueryWindowText), tells its own owner and
// destroys the edit window. Escape is the container's too: the MLE takes no
// Escape, so WM_CHAR(VK_ESC) goes on to its owner, the container, by the
// default window procedure. The limit the container gives with
// MLM_SETTEXTLIMIT bounds both what the user types and the text it sets;
// typed text (input::Type on the MLE, or the MLE's Type hook) takes the
// place of the whole text.
#include <algorithm>
#include <string>

#include "os2/pmgpi.h"
#include "pm/controls/textedit.h"

namespace os2::pm {
namespace {

// The start of each line of text, in characters.
std::vector<size_t> LineStarts(const std::string& text) {
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    return starts;
}

// The line that holds position p.
size_t LineOf(const std::vector<size_t>& starts, size_t p) {
    return size_t(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin()) - 1;
}

// The end of line n, before its '\n'.
size_t LineEnd(const std::string& text, const std::vector<size_t>& starts, size_t n) {
    return n + 1 < starts.size() ? starts[n + 1] - 1 : text.size();
}

struct MleState final : ControlState {
    LONG limit = -1;  // characters it takes; -1: no limit until MLM_SETTEXTLIMIT
    bool readOnly = false;
    bool wrap = false;     // MLS_WORDWRAP, MLM_SETWRAP
    bool changed = false;  // a change since MLM_SETCHANGED cleared it
    LONG anchor = 0;       // the selection runs from the anchor to the cursor
    LONG cursor = 0;

    bool IsEditWindow(const Window& w) const { return w.id == kContainerEditId; }
    size_t Room() const { return limit < 0 ? std::string::npos : size_t(limit); }
    size_t SelFirst(const Window& w) const {
        return std::min<size_t>(std::min(anchor, cursor), w.text.size());
    }
    size_t SelLast(const Window& w) const {
        return std::min<size_t>(std::max(anchor, cursor), w.text.size());
    }

    // Takes the text, cut at the limit, with the cursor (and the anchor) at
    // `at` (at most its end); true when the text differs from what it was.
    bool Take(Window& w, std::string_view text, size_t at) {
        text = text.substr(0, Room());
        anchor = cursor = LONG(std::min(at, text.size()));
        LockedNotify(w.handle, ChangeKind::ControlState);
        return LockedTakeText(w, text, &changed);
    }
    // Puts `piece` in place of the selection, as much of it as the limit
    // leaves room for; the number of characters put in.
    size_t Replace(Window& w, std::string_view piece) {
        size_t first = SelFirst(w), last = SelLast(w);
        Splice s = Spliced(w.text, first, last, piece, Room());
        if (s.put == 0 && last == first) return 0;
        Take(w, s.text, first + s.put);
        return s.put;
    }
    // What the user does: the owner hears of a change through its queue.
    void UserReplaces(Window& w, std::string_view piece) {
        std::string before = w.text;
        Replace(w, piece);
        if (w.text != before) LockedNotifyOwner(w, MLN_CHANGE);
    }
    void MoveCursor(Window& w, size_t to) {
        anchor = cursor = LONG(std::min(to, w.text.size()));
        LockedNotify(w.handle, ChangeKind::ControlState);
    }

    void Created(Window& w) override {
        readOnly = (w.style & MLS_READONLY) != 0;
        wrap = (w.style & MLS_WORDWRAP) != 0;
    }
    void SetTextFromThread(Window& w, std::string_view text) override {
        if (Take(w, text, 0)) LockedNotifyOwner(w, MLN_CHANGE);
    }
    bool Type(Window& w, std::string_view text) override {
        if (readOnly) return false;
        if (Take(w, text, text.size())) LockedNotifyOwner(w, MLN_CHANGE);
        return true;
    }
    Handled Key(Window& w, USHORT vk, char ch) override;
    // A click puts the cursor at the character under the pointer (a line
    // is a character cell high, the first line at the top).
    Handled Click(Window& w, POINTL at) override {
        std::vector<size_t> starts = LineStarts(w.text);
        size_t line = size_t(std::max<LONG>(w.cy - 1 - at.y, 0) / FONT_CELL_CY);
        line = std::min(line, starts.size() - 1);
        size_t col = size_t(std::max<LONG>(at.x, 0) / FONT_CELL_CX);
        MoveCursor(w, std::min(starts[line] + col, LineEnd(w.text, starts, line)));
        return Handled::Yes;
    }
    ULONG DialogCode(const Window&) const override { return kDlgMle; }
    ControlSnapshot Snapshot(const Window& w) const override {
        MleSnapshot s;
        s.limit = limit;
        s.readOnly = readOnly;
        s.changed = changed;
        s.wordWrap = wrap;
        s.anchor = anchor;
        s.cursor = cursor;
        std::vector<size_t> starts = LineStarts(w.text);
        for (size_t n = 0; n < starts.size(); ++n)
            s.lines.push_back(w.text.substr(starts[n], LineEnd(w.text, starts, n) - starts[n]));
        return s;
    }
};

Handled MleState::Key(Window& w, USHORT vk, char ch) {
    std::vector<size_t> starts = LineStarts(w.text);
    size_t at = std::min<size_t>(cursor, w.text.size());
    size_t line = LineOf(starts, at);
    switch (vk) {
        case VK_ENTER:
        case VK_NEWLINE:
            if (IsEditWindow(w)) {
                LockedNotifyOwner(w, kMleEditEnded);
                return Handled::Yes;
            }
            if (readOnly) return Handled::No;  // the dialog's
            UserReplaces(w, "\n");
            return Handled::Yes;
        case VK_TAB:
            if (readOnly || (w.style & MLS_IGNORETAB)) return Handled::No;
            UserReplaces(w, "\t");
            return Handled::Yes;
        case VK_BACKSPACE:
        case VK_DELETE:
            if (readOnly) return Handled::Yes;
            if (anchor == cursor) {
                if (vk == VK_BACKSPACE && at > 0) anchor = LONG(at - 1);
                if (vk == VK_DELETE && at < w.text.size()) anchor = LONG(at + 1);
            }
            UserReplaces(w, "");
            return Handled::Yes;
        case VK_LEFT:
            MoveCursor(w, at > 0 ? at - 1 : 0);
            return Handled::Yes;
        case VK_RIGHT:
            MoveCursor(w, at + 1);
            return Handled::Yes;
        case VK_HOME:
            MoveCursor(w, starts[line]);
            return Handled::Yes;
        case VK_END:
            MoveCursor(w, LineEnd(w.text, starts, line));
            return Handled::Yes;
        case VK_UP:
        case VK_DOWN: {
            // To the same column of the line above or below, or its end.
            if ((vk == VK_UP && line == 0) || (vk == VK_DOWN && line + 1 >= starts.size()))
                return Handled::Yes;
            size_t to = vk == VK_UP ? line - 1 : line + 1;
            MoveCursor(w, std::min(starts[to] + (at - starts[line]), LineEnd(w.text, starts, to)));
            return Handled::Yes;
        }
        case 0:
            break;
        default:
            return Handled::No;  // Escape and the rest: the owner's
    }
    if (UCHAR(ch) < 0x20) return Handled::No;
    if (!readOnly) UserReplaces(w, std::string_view(&ch, 1));
    return Handled::Yes;
}

// The number of a message parameter as a position in the text.
size_t Ipt(MPARAM mp) {
    return size_t(std::max<LONG>(LONG(LONGFROMMP(mp)), 0));
}

MRESULT MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Runs f on the state; a change of the text is sent to the owner once
    // the lock is let go, as the program's own change.
    auto changing = [hwnd](auto&& f) {
        bool differs = false;
        MRESULT r = WithState<MleState>(hwnd, [&](MleState& s, Window& w) {
            std::string before = w.text;
            MRESULT res = f(s, w);
            differs = w.text != before;
            return res;
        });
        if (differs) NotifyOwner(hwnd, MLN_CHANGE);
        return r;
    };
    switch (msg) {
        case WM_SETWINDOWPARAMS: {
            std::optional<std::string_view> text = TextOfWindowParams(mp1);
            if (!text) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            return changing([&](MleState& s, Window& w) {
                s.Take(w, *text, 0);
                return MRFROMLONG(TRUE);
            });
        }
        case MLM_SETTEXTLIMIT:
            // A lower limit cuts the text: a field never holds more than it takes.
            return changing([&](MleState& s, Window& w) {
                LONG limit = LONG(LONGFROMMP(mp1));
                s.limit = limit < 0 ? -1 : limit;
                if (s.limit >= 0 && w.text.size() > size_t(s.limit)) s.Take(w, w.text, size_t(s.cursor));
                LockedNotify(w.handle, ChangeKind::ControlState);
                return MRFROMLONG(0);
            });
        case MLM_QUERYTEXTLIMIT:
            return WithState<MleState>(hwnd, [](MleState& s, Window&) { return MRFROMLONG(ULONG(s.limit)); });
        case MLM_SETREADONLY:
        case MLM_SETWRAP:
        case MLM_SETCHANGED:
            // Each gives the flag it had.
            return WithState<MleState>(hwnd, [&](MleState& s, Window& w) {
                bool& flag = msg == MLM_SETREADONLY ? s.readOnly : msg == MLM_SETWRAP ? s.wrap : s.changed;
                bool old = flag;
                flag = SHORT1FROMMP(mp1) != 0;
                LockedNotify(w.handle, ChangeKind::ControlState);
                return MRFROMLONG(old);
            });
        case MLM_QUERYREADONLY:
            return WithState<MleState>(hwnd, [](MleState& s, Window&) { return MRFROMLONG(s.readOnly); });
        case MLM_QUERYWRAP:
            return WithState<MleState>(hwnd, [](MleState& s, Window&) { return MRFROMLONG(s.wrap); });
        case MLM_QUERYCHANGED:
            return WithState<MleState>(hwnd, [](MleState& s, Window&) { return MRFROMLONG(s.changed); });
        case MLM_QUERYTEXTLENGTH:
            return WithState<MleState>(hwnd,
                                       [](MleState&, Window& w) { return MRFROMLONG(ULONG(w.text.size())); });
        case MLM_QUERYLINECOUNT:
            return WithState<MleState>(
                hwnd, [](MleState&, Window& w) { return MRFROMLONG(ULONG(LineStarts(w.text).size())); });
        case MLM_CHARFROMLINE:
            // The first character of a line (-1: the cursor's line); -1 past the last line.
            return WithState<MleState>(hwnd, [&](MleState& s, Window& w) {
                std::vector<size_t> starts = LineStarts(w.text);
                LONG line = LONG(LONGFROMMP(mp1));
                size_t n =
                    line < 0 ? LineOf(starts, std::min<size_t>(s.cursor, w.text.size())) : size_t(line);
                return MRFROMLONG(n < starts.size() ? ULONG(starts[n]) : ULONG(-1));
            });
        case MLM_LINEFROMCHAR:
            return WithState<MleState>(hwnd, [&](MleState&, Window& w) {
                return MRFROMLONG(ULONG(LineOf(LineStarts(w.text), std::min(Ipt(mp1), w.text.size()))));
            });
        case MLM_QUERYLINELENGTH:
            // The length of the line that holds the position, without its line end.
            return WithState<MleState>(hwnd, [&](MleState&, Window& w) {
                std::vector<size_t> starts = LineStarts(w.text);
                size_t n = LineOf(starts, std::min(Ipt(mp1), w.text.size()));
                return MRFROMLONG(ULONG(LineEnd(w.text, starts, n) - starts[n]));
            });
        case MLM_SETSEL:
            return WithState<MleState>(hwnd, [&](MleState& s, Window& w) {
                s.anchor = LONG(std::min(Ipt(mp1), w.text.size()));
                s.cursor = LONG(std::min(Ipt(mp2), w.text.size()));
                LockedNotify(w.handle, ChangeKind::ControlState);
                return MRFROMLONG(TRUE);
            });
        case MLM_QUERYSEL:
            return WithState<MleState>(hwnd, [&](MleState& s, Window& w) {
                ULONG first = ULONG(s.SelFirst(w)), last = ULONG(s.SelLast(w));
                switch (SHORT1FROMMP(mp1)) {
                    case MLFQS_MINSEL:
                        return MRFROMLONG(first);
                    case MLFQS_MAXSEL:
                        return MRFROMLONG(last);
                    case MLFQS_ANCHORSEL:
                        return MRFROMLONG(ULONG(s.anchor));
                    case MLFQS_CURSORSEL:
                        return MRFROMLONG(ULONG(s.cursor));
                    default:
                        return MRFROM2SHORT(USHORT(first), USHORT(last));
                }
            });
        case MLM_INSERT: {
            // In place of the selection; the number of characters put in.
            std::string piece = mp1 ? static_cast<const char*>(PVOIDFROMMP(mp1)) : "";
            return changing([&](MleState& s, Window& w) { return MRFROMLONG(ULONG(s.Replace(w, piece))); });
        }
        case MLM_DELETE:
            // count characters from a position; the number taken out.
            return changing([&](MleState& s, Window& w) {
                size_t from = std::min(Ipt(mp1), w.text.size());
                size_t n = std::min(Ipt(mp2), w.text.size() - from);
                s.anchor = LONG(from);
                s.cursor = LONG(from + n);
                s.Replace(w, "");
                return MRFROMLONG(ULONG(n));
            });
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void RegisterMleClass() {
    RegisterControlClass<MleState>(WC_MLE, MleProc);
}

}  // namespace os2::pm
