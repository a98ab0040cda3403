// The windows a script names: the search for a name in one snapshot of
// the window tree, what each control holds, and the dump.
#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "kernel/paths.h"
#include "os2/pmmenu.h"
#include "pm/testing/script_impl.h"

namespace os2::pm::script {
namespace {

using os2::kernel::Latin1ToUtf8;

// Resolves a script's window name against a View, a snapshot of the window tree, and prints such a
// snapshot as text. Resolve picks the starting candidates and Find matches one segment at a time,
// going back to later candidates when a branch fails. ItemsOf pulls texts out of whichever
// snapshot type a control holds, and the dump uses it for plain lists. The view is only read. A
// window returned by Resolve points into v.all, so it must not outlive the view.
bool SegmentMatches(const Segment& s, const WindowInfo& w) {
    if (!w.visible) return false;
    switch (s.kind) {
        case Segment::Kind::Id:
            return w.id == s.id;
        case Segment::Kind::Text:
            return Matches(s.text, w.text);
        case Segment::Kind::Popup: {
            // get_if gives null when the window holds something other than a menu, so a popup
            // needs both a menu snapshot and its active flag.
            const auto* m = std::get_if<MenuSnapshot>(&w.control);
            return m && m->popupActive;
        }
        case Segment::Kind::MessageBox:
            return w.messageBox;
    }
    return false;
}

// The first window that the name names (depth first, in z-order), or
// nullptr; *matched is the number of leading segments that some window
// path matched, for the message.
const WindowInfo* Find(const View& v, const Name& n, size_t i, const std::vector<size_t>& candidates,
                       size_t* matched) {
    // Needs i below the number of segments: Resolve starts at 0, and the recursion runs only after
    // the check for the last segment.
    const Segment& s = n.segments[i];
    for (size_t c : candidates) {
        const WindowInfo& w = v.all[c];
        if (!SegmentMatches(s, w)) continue;
        *matched = std::max(*matched, i + 1);
        // With three segments only a match at i == 2 returns a window; earlier matches just narrow
        // the candidates.
        if (i + 1 == n.segments.size()) return &w;
        std::vector<size_t> next;
        // The next segment decides how far to look: anyDepth takes in all that Below gathers,
        // otherwise only the direct children count.
        if (n.segments[i + 1].anyDepth)
            v.Below(w.hwnd, &next);
        else
            next = v.KidsOf(w.hwnd);
        // A failed branch does not end the search. If two windows match this segment and only the
        // second has the wanted child, the loop still reaches it.
        if (const WindowInfo* r = Find(v, n, i + 1, next, matched)) return r;
    }
    return nullptr;
}

}  // namespace

// Returns nullptr when nothing matches, and writes the reason only then; why itself may be null.
// The name must have at least one segment, as front() is taken unchecked.
const WindowInfo* Resolve(const View& v, const Name& n, std::string* why) {
    std::vector<size_t> first;
    const Segment& s = n.segments.front();
    // Popups and message boxes are looked for in the whole snapshot, wherever they hang in the
    // tree; other names start at the children of the desktop unless anyDepth is set.
    if (s.anyDepth || s.kind == Segment::Kind::Popup || s.kind == Segment::Kind::MessageBox) {
        for (size_t i = 0; i < v.all.size(); ++i) first.push_back(i);
    } else {
        first = v.KidsOf(HWND_DESKTOP);
    }
    size_t matched = 0;
    const WindowInfo* w = Find(v, n, 0, first, &matched);
    if (!w && why) {
        *why = "no window " + n.source + " is shown";
        // Added only for a partial match: if two of three parts matched, the message says that the
        // first 2 of its 3 parts name windows. With none matched there is nothing to add.
        if (matched > 0 && matched < n.segments.size())
            *why += " (the first " + std::to_string(matched) + " of its " +
                    std::to_string(n.segments.size()) + " parts name windows, the rest none)";
    }
    return w;
}

namespace {

// --- what controls hold -------------------------------------------------------

template <class T>
std::string ItemText(const T& e) {
    // Chosen at compile time, and the first member found wins: a type with both text and name
    // gives its text. A type with none of these members gives an empty string.
    if constexpr (std::is_same_v<T, std::string>)
        return e;
    else if constexpr (requires { e.text; })
        return e.text;
    else if constexpr (requires { e.tab; })
        return e.tab;
    else if constexpr (requires { e.tooltip; })
        return e.tooltip;
    else if constexpr (requires { e.name; })
        return e.name;
    else if constexpr (requires { e.file; })
        return e.file;
    else
        return {};
}

template <class V>
std::vector<std::string> TextsOf(const V& list) {
    // Elements without a text still add an empty string, so an index here is also the index in the
    // control's list.
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(ItemText(e));
    return out;
}

}  // namespace

// No value means that the control has no list at all; an empty vector means a list without
// entries. Callers can tell the two apart.
std::optional<std::vector<std::string>> ItemsOf(const ControlSnapshot& c) {
    return std::visit(
        [](const auto& s) -> std::optional<std::vector<std::string>> {
            if constexpr (requires { s.records; })
                return TextsOf(s.records);
            else if constexpr (requires { s.items; })
                return TextsOf(s.items);
            else if constexpr (requires { s.pages; })
                return TextsOf(s.pages);
            else if constexpr (requires { s.entries; })
                return TextsOf(s.entries);
            else if constexpr (requires { s.files; })
                return TextsOf(s.files);
            else
                return std::nullopt;
        },
        c);
}

// Takes Latin-1 and gives UTF-8, so a text that is already UTF-8 must not go through it.
std::string Quote(const std::string& latin1) {
    return "\"" + Latin1ToUtf8(latin1) + "\"";
}

namespace {

// --- the dump -----------------------------------------------------------------

std::string Hex(ULONG v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", v);
    return b;
}

// A rectangle as the dump gives positions: its lower left and its size.
std::string Rect(const RECTL& r) {
    char b[64];
    std::snprintf(b, sizeof b, "%d,%d,%dx%d", r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom);
    return b;
}

// The lines below a control's own line: what it holds.
void DumpItems(const WindowInfo& w, const std::string& indent, std::string* out) {
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, ContainerSnapshot>) {
                // Where each column and record lies in the window (after
                // scrolling), for a test that points at them on a screen.
                for (size_t i = 0; i < s.columns.size(); ++i)
                    *out += indent + "column " + std::to_string(i) + " " + Quote(s.columns[i].title) +
                            " x=" + std::to_string(s.columns[i].x) +
                            " cx=" + std::to_string(s.columns[i].cx) + "\n";
                for (size_t i = 0; i < s.records.size(); ++i) {
                    const ContainerRecordSnapshot& r = s.records[i];
                    *out += indent + "record " + std::to_string(i) + " " + Quote(r.text) +
                            " attr=" + Hex(r.attributes);
                    if (r.attributes & 0x0001) *out += " selected";
                    if (s.editing && s.editing == r.record) *out += " editing";
                    for (const std::string& col : r.columns) *out += " | " + Quote(col);
                    *out += " at=" + Rect(r.rect) + " text=" + Rect(r.textRect) + "\n";
                }
            } else if constexpr (std::is_same_v<T, MenuSnapshot>) {
                for (const MenuItemSnapshot& m : s.items) {
                    *out += indent + "item id=" + std::to_string(m.id) + " " + Quote(m.text);
                    if (m.attribute & MIA_CHECKED) *out += " checked";
                    if (m.attribute & MIA_DISABLED) *out += " disabled";
                    *out += "\n";
                }
            } else if constexpr (std::is_same_v<T, SpinButtonSnapshot>) {
                // A year list holds a hundred texts: its value and text are
                // in the state already.
            } else if constexpr (std::is_same_v<T, NotebookSnapshot>) {
                for (const NotebookPageSnapshot& p : s.pages)
                    *out += indent + "page id=" + std::to_string(p.id) + " " + Quote(p.tab) + " " +
                            Quote(p.status) + (p.id == s.current ? " current" : "") + "\n";
            } else if constexpr (
                requires { s.items; } || requires { s.entries; } || requires { s.files; }) {
                std::vector<std::string> texts = *ItemsOf(w.control);
                LONG selected = -1;
                if constexpr (requires { s.selected; }) selected = LONG(s.selected);
                for (size_t i = 0; i < texts.size(); ++i)
                    *out += indent + "item " + std::to_string(i) + " " + Quote(texts[i]) +
                            (LONG(i) == selected ? " selected" : "") + "\n";
            }
        },
        w.control);
}

void DumpWindow(const View& v, const WindowInfo& i, int depth, std::string* out) {
    std::string indent(size_t(depth) * 2, ' ');
    char line[200];
    // Only short, bounded fields pass through the fixed buffer; class name and texts of any length
    // are appended to the string directly and are not cut.
    std::snprintf(line, sizeof line, " id=%u ", i.id);
    *out += indent + i.cls + line + Quote(i.text);
    std::snprintf(line, sizeof line, " style=0x%08x pos=%d,%d,%dx%d %s %s", i.style, i.x, i.y, i.cx, i.cy,
                  (i.style & WS_VISIBLE) ? "visible" : "hidden",
                  (i.style & WS_DISABLED) ? "disabled" : "enabled");
    *out += line;
    if (i.messageBox) *out += " msgbox";
    if (!i.state.empty()) *out += " " + Latin1ToUtf8(i.state);
    *out += "\n";
    DumpItems(i, indent + "  - ", out);
    // Children come after the window's own items, one level (two spaces) deeper.
    for (size_t k : v.KidsOf(i.hwnd)) DumpWindow(v, v.all[k], depth + 1, out);
}

}  // namespace

// Every window below root (root's own line first unless it is the
// desktop), as the window-tree dump has them, each control followed by
// what it holds.
std::string DumpTree(const View& v, HWND root) {
    std::string out;
    if (root == HWND_DESKTOP) {
        for (size_t k : v.KidsOf(HWND_DESKTOP)) DumpWindow(v, v.all[k], 0, &out);
    } else {
        // A root that is not in the snapshot matches nothing and gives an empty string.
        for (const WindowInfo& i : v.all)
            if (i.hwnd == root) DumpWindow(v, i, 0, &out);
    }
    return out;
}

}  // namespace os2::pm::script
