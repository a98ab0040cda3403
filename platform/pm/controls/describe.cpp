// The state part of each control's line in the window-tree dump, made from
// its typed copy.
#include <algorithm>
#include <cstdio>
#include <string>

#include "os2/pmwin.h"
#include "pm/pmcontrols.h"

namespace os2::pm {
namespace {

// The result is cut to 127 characters by the buffer. That is ample for the numbers passed here;
// text of unknown length is added with Quoted instead.
std::string Fmt(const char* f, auto... a) {
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// "selected=2 \"Rock\"" for a list and its selection.
std::string Selection(const std::vector<std::string>& items, LONG selected) {
    // The number is printed even when it names no item, so three items with selected=5 give
    // "items=3 selected=5" and no text. The sign is tested before the cast, as a negative number
    // would turn into a huge size_t.
    std::string d = Fmt("items=%zu selected=%d", items.size(), selected);
    if (selected >= 0 && size_t(selected) < items.size()) d += " " + Quoted(items[size_t(selected)]);
    return d;
}

// The variant's empty alternative, a state with nothing to tell, adds nothing to the line.
std::string DescribeOne(std::monostate) {
    return {};
}

std::string DescribeOne(const StaticSnapshot& s) {
    static const char* const kKinds[] = {"",          "text",          "groupbox",     "icon",
                                         "bitmap",    "fgndrect",      "halftonerect", "bkgndrect",
                                         "fgndframe", "halftoneframe", "bkgndframe",   "sysicon"};
    // The kind is the index into the table, so the order of the names must follow the SS_ values.
    // A kind past the end is printed as a number: with twelve names, 12 gives "kind=12".
    std::string d = s.kind < std::size(kKinds) ? kKinds[s.kind] : Fmt("kind=%u", s.kind);
    if (s.kind == SS_TEXT)
        d += (s.align & DT_RIGHT) ? " right" : (s.align & DT_CENTER) ? " centred" : " left";
    if (s.disabledLook) d += " halftone";
    if (s.handle) d += Fmt(" handle=%u", s.handle);
    return d;
}

std::string DescribeOne(const ButtonSnapshot& s) {
    std::string d = Fmt("checked=%u", s.checked);
    if (s.hilite) d += " hilite";
    return d;
}

std::string DescribeOne(const EntryFieldSnapshot& s) {
    std::string d = Fmt("limit=%u", s.limit);
    if (s.changed) d += " changed";
    if (s.readOnly) d += " readonly";
    // An empty selection is only a cursor and is left out. The second number is one past the last
    // character: sel=2-5 covers characters 2, 3 and 4.
    if (s.selFirst != s.selLast) d += Fmt(" sel=%u-%u", s.selFirst, s.selLast);
    if (s.firstShown) d += Fmt(" shown-from=%u", s.firstShown);
    return d;
}

std::string DescribeOne(const MleSnapshot& s) {
    // A negative limit stands for no limit at all.
    std::string d = s.limit < 0 ? std::string("limit=none") : Fmt("limit=%d", s.limit);
    d += Fmt(" lines=%zu", s.lines.size());
    if (s.changed) d += " changed";
    if (s.readOnly) d += " readonly";
    if (s.wordWrap) d += " wrap";
    // The anchor may lie on either side of the cursor, so the two are put in order: anchor 9 and
    // cursor 4 give sel=4-9.
    if (s.anchor != s.cursor)
        d += Fmt(" sel=%d-%d", std::min(s.anchor, s.cursor), std::max(s.anchor, s.cursor));
    return d;
}

std::string DescribeOne(const ListBoxSnapshot& s) {
    std::string d = Selection(s.items, s.selected);
    // The selection counts the item Selection has printed already, so three selected items read
    // "+2 more".
    if (s.selection.size() > 1) d += Fmt(" +%zu more", s.selection.size() - 1);
    if (s.top) d += Fmt(" top=%d", s.top);
    return d;
}

std::string DescribeOne(const ComboBoxSnapshot& s) {
    std::string d = Selection(s.items, s.selected);
    // A CBS_SIMPLE box shows its list all the time, so "open" is kept for the kinds whose list
    // drops down.
    if (s.kind != CBS_SIMPLE && s.listShown) d += " open";
    return d;
}

std::string DescribeOne(const SpinButtonSnapshot& s) {
    // A numeric button gives its limits; one that steps through texts gives their count in place
    // of them.
    std::string d = s.numeric ? Fmt("value=%d limits=%d..%d", s.value, s.lower, s.upper)
                              : Fmt("value=%d of %zu", s.value, s.texts.size());
    d += " shows " + Quoted(s.shown);
    if (!s.valid) d += " invalid";
    if (s.readOnly) d += " readonly";
    if (s.master) d += " master";
    return d;
}

// The positions of the records holding an attribute: "0,3".
std::string Holding(const ContainerSnapshot& s, ULONG attr) {
    std::string d;
    for (size_t i = 0; i < s.records.size(); ++i)
        if (s.records[i].attributes & attr) d += (d.empty() ? "" : ",") + std::to_string(i);
    return d;
}

std::string DescribeOne(const ContainerSnapshot& s) {
    // A view that is none of the three tested reads as "icon".
    const char* view = s.view == CV_DETAIL ? "detail"
                       : s.view == CV_NAME ? "name"
                       : s.view == CV_TEXT ? "text"
                                           : "icon";
    std::string d = view;
    if (s.miniIcons) d += " mini";
    d += Fmt(" columns=%zu records=%zu", s.columns.size(), s.records.size());
    // A record can appear under several names: with 0 and 3 selected and the cursor at 3, the line
    // gets " selected=0,3 cursor=3". A name that no record holds is left out.
    const std::pair<const char*, ULONG> kinds[] = {
        {"selected", CRA_SELECTED}, {"cursor", CRA_CURSORED}, {"source", CRA_SOURCE}};
    for (const auto& [name, attr] : kinds)
        if (std::string at = Holding(s, attr); !at.empty()) d += std::string(" ") + name + "=" + at;
    if (s.sourceEmphasis) d += " source=all";
    if (s.scrollX || s.scrollY) d += Fmt(" scrolled=%d,%d", s.scrollX, s.scrollY);
    // The edited record is known by its identity, so it is looked up to print its position. Record
    // 2 in column 1 gives "editing=2/1" and then the text; a negative column is left out.
    if (s.editing) {
        for (size_t i = 0; i < s.records.size(); ++i)
            if (s.records[i].record == s.editing) d += Fmt(" editing=%zu", i);
        if (s.editColumn >= 0) d += Fmt("/%d", s.editColumn);
        d += " " + Quoted(s.editText);
    }
    if (s.dragOver) d += " dragover";
    return d;
}

// "pages=7 top=4 \"\" status=\"Page 2 of 2\"": the page turned to by its
// place in the book (ids mean nothing to a reader), its tab and status.
std::string DescribeOne(const NotebookSnapshot& s) {
    std::string d = Fmt("pages=%zu", s.pages.size());
    for (size_t i = 0; i < s.pages.size(); ++i) {
        const NotebookPageSnapshot& p = s.pages[i];
        // Only the current page is described. When no page has that id, the line ends after the
        // count.
        if (p.id != s.current) continue;
        d += Fmt(" top=%zu ", i + 1) + Quoted(p.tab);
        if (!p.status.empty()) d += " status=" + Quoted(p.status);
        if (!p.window) d += " no-window";
    }
    return d;
}

std::string DescribeOne(const MenuSnapshot& s) {
    std::string d = Fmt("items=%zu", s.items.size());
    if (s.popupActive) d += " popup";
    return d;
}

std::string DescribeOne(const ToolbarSnapshot& s) {
    std::string d = Fmt("items=%zu", s.items.size());
    if (s.flags & 4) d += " vertical";
    return d;
}

std::string DescribeOne(const StatusSnapshot& s) {
    std::string d = Fmt("fore=0x%06x back=0x%06x", s.foreground, s.background);
    if (s.sizeGrip) d += " sizegrip";
    return d;
}

std::string DescribeOne(const WinButtonSnapshot& s) {
    std::string d = "bitmaps=";
    for (size_t i = 0; i < s.bitmaps.size(); ++i) d += (i ? "," : "") + std::to_string(s.bitmaps[i]);
    if (!s.label.empty()) d += " label=" + Quoted(s.label);
    if (s.hilite) d += " hilite";
    if (s.isDefault) d += " default";
    return d;
}

std::string DescribeOne(const ProgressBarSnapshot& s) {
    return Fmt("percent=%u", s.percent);
}

std::string DescribeOne(const FileDialogSnapshot& s) {
    // The backslash goes in only where it is needed: "C:\DOCS" and "*.TXT" give "C:\DOCS\*.TXT",
    // "C:\" gets no second one, and an empty directory leaves the pattern alone.
    std::string d =
        Quoted(s.directory + (s.directory.empty() || s.directory.back() == '\\' ? "" : "\\") + s.pattern);
    d += Fmt(" entries=%zu", s.entries.size());
    if (s.selected >= 0 && size_t(s.selected) < s.entries.size())
        d += " selected=" + Quoted(s.entries[size_t(s.selected)].name);
    if (!s.message.empty()) d += " message=" + Quoted(s.message);
    return d;
}

std::string DescribeOne(const DragSnapshot& s) {
    std::string d = Fmt("files=%zu", s.files.size());
    // Cancelling is tested first, so it wins over a target that is also set. The rendered count
    // appears only after a drop.
    if (s.cancelled)
        d += " cancelled";
    else if (s.droppedOn.empty())
        d += " dragging";
    else
        d += " dropped on " + Quoted(s.droppedOn) + Fmt(" rendered=%u", s.rendered);
    return d;
}

std::string DescribeOne(const DirChooserSnapshot& s) {
    return "dir=" + Quoted(s.directory) + " " + Selection(s.entries, s.selected);
}

}  // namespace

std::string Describe(const ControlSnapshot& state) {
    // The overload is picked by the type the variant holds, so a new alternative in
    // ControlSnapshot needs its own DescribeOne.
    return std::visit([](const auto& s) { return DescribeOne(s); }, state);
}

}  // namespace os2::pm
