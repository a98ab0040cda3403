// The scripted test driver: the script's words, window names and verbs,
// and the runner that carries the steps out through the test driver.
#include "pm/testing/script.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "cdrom/cdrom_control.h"
#include "kernel/paths.h"
#include "os2/pmmenu.h"
#include "pm/pmstate.h"
#include "pm/testing/pmtest.h"

namespace os2::pm::script {
namespace {

using Clock = std::chrono::steady_clock;
using os2::kernel::Latin1ToUtf8;
using os2::kernel::Utf8ToLatin1;

// --- words ------------------------------------------------------------------

// One character of a word, with what the script said of it: inside
// quotes, or escaped with a backslash (an escaped * or ? is no wildcard).
// Each quoted part leaves a marker that holds no character, so that ""
// is a word (the empty text) and a quoted part is known as one.
struct Char {
    char c;
    bool quoted;
    bool escaped;
    bool marker = false;
};
using Word = std::vector<Char>;

// Markers are dropped, so "" gives an empty string, and a"b c"d gives ab cd. The quoting is lost
// here; a caller to whom it matters asks AnyQuoted about the same word.
std::string Plain(const Word& w) {
    std::string s;
    for (const Char& c : w)
        if (!c.marker) s.push_back(c.c);
    return s;
}

// The word as the script wrote it (for messages), quotes and escapes
// included.
std::string SourceOf(const Word& w) {
    // The quotes are rebuilt from the markers. A marker met while a quote is still open closes it
    // before opening the next, so "a""b" comes back as written. A character that is not quoted
    // also closes an open quote, and the end of the word closes the last one.
    std::string s;
    bool inQuote = false;
    for (const Char& c : w) {
        if (c.marker) {
            if (inQuote) s += '"';
            s += '"';
            inQuote = true;
            continue;
        }
        if (!c.quoted && inQuote) {
            s += '"';
            inQuote = false;
        }
        // These two characters can only have come from \n and \t, since a line feed ends a script
        // line and a bare tab in a word is shown the same way. Written as escapes, they keep a
        // message on one line.
        if (c.c == '\n') {
            s += "\\n";
        } else if (c.c == '\t') {
            s += "\\t";
        } else {
            // Inside quotes a quote or backslash needs its backslash back. A * or ? gets one only
            // if it was escaped, because a bare one is a wildcard and the message has to show the
            // difference.
            if (c.quoted && (c.c == '"' || c.c == '\\' || (c.escaped && (c.c == '*' || c.c == '?'))))
                s += '\\';
            s += c.c;
        }
    }
    if (inQuote) s += '"';
    // Words are held in the process code page while messages are UTF-8, so the conversion is done
    // once here, on the finished text.
    return Latin1ToUtf8(s);
}

// The markers count as quoted, so "" is reported as quoted although it holds no character.
bool AnyQuoted(const Word& w) {
    return std::any_of(w.begin(), w.end(), [](const Char& c) { return c.quoted; });
}

// Splits a line (already in the process code page) into words. "" with
// the words in *out, else what is wrong.
std::string SplitWords(std::string_view line, std::vector<Word>* out) {
    // Blanks end a word only outside quotes, and a quoted part may sit anywhere in a word. So
    // 10/"Save as" is one word: three plain characters, a marker, then seven quoted characters
    // with the blank among them.
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        Word w;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] != '"') {
                // Outside quotes a backslash is an ordinary character, so C:\OS2 can be written
                // bare. Escapes exist only inside quotes.
                w.push_back({line[i++], false, false});
                continue;
            }
            ++i;
            // The marker goes in before the quoted characters. SourceOf needs it there to know
            // where the quote opened, and ParseName needs it so that a part made only of "" is not
            // taken for the empty part between two slashes.
            w.push_back({'\0', true, false, true});
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    w.push_back({c, true, false});
                    continue;
                }
                // Tested before the next read, as the backslash may be the last character of the
                // line and line[i] would then lie past the end.
                if (i >= line.size()) return "a backslash ends the line";
                char e = line[i++];
                // The escaped flag is set for all of these, but PatternOf looks at it only for *
                // and ?, where it turns the wildcard into the plain character.
                switch (e) {
                    case 'n':
                        w.push_back({'\n', true, true});
                        break;
                    case 't':
                        w.push_back({'\t', true, true});
                        break;
                    case '"':
                    case '\\':
                    case '*':
                    case '?':
                        w.push_back({e, true, true});
                        break;
                    // An escape outside the list is an error rather than a plain character, so a
                    // path in quotes must double its backslashes: "C:\\OS2".
                    default:
                        return std::string("unknown escape \\") + e;
                }
            }
            if (!closed) return "a quoted text is not closed";
        }
        out->push_back(std::move(w));
    }
    return {};
}

// --- patterns ---------------------------------------------------------------

// A text to compare with a window's: * and ? are wildcards unless
// escaped. A pattern without a ~ ignores the ~ of mnemonics in the text.
struct Pattern {
    // chars and wild run in parallel: wild[i] tells whether chars[i] is a wildcard. PatternOf
    // pushes to both in the same pass, and Glob indexes both with one position, so they must stay
    // the same length.
    std::string chars;
    std::vector<bool> wild;
    bool tilde = false;
    std::string source;  // as the script wrote it (UTF-8), for messages
};

Pattern PatternOf(const Word& w) {
    Pattern p;
    for (const Char& c : w) {
        if (c.marker) continue;
        p.chars.push_back(c.c);
        // For "a\*b*" the characters are a*b* and only the last one is wild. Quotes alone do not
        // switch a wildcard off, only the backslash does.
        p.wild.push_back(!c.escaped && (c.c == '*' || c.c == '?'));
        if (c.c == '~') p.tilde = true;
    }
    p.source = SourceOf(w);
    // A word that was written bare gets quotes for messages, so that a text reads as a text
    // whichever way it was written.
    if (!AnyQuoted(w)) p.source = "\"" + p.source + "\"";
    return p;
}

// Matches p from position pi on against s from position si on. The match is anchored at both ends:
// the pattern has to use up the whole text, so Save does not match Save as, but Save* does.
bool Glob(const Pattern& p, size_t pi, std::string_view s, size_t si) {
    while (pi < p.chars.size()) {
        if (p.wild[pi] && p.chars[pi] == '*') {
            // The star is tried with every length, beginning with none; k reaches s.size() so that
            // it can also take the whole rest. For a*c against abc, the rest c fails at k = 1 (b)
            // and matches at k = 2, where the text ends too.
            for (size_t k = si; k <= s.size(); ++k)
                if (Glob(p, pi + 1, s, k)) return true;
            return false;
        }
        // Any pattern character other than a star needs one character of the text, so ? does not
        // match at the end of it.
        if (si >= s.size()) return false;
        if (!(p.wild[pi] && p.chars[pi] == '?') && p.chars[pi] != s[si]) return false;
        ++pi;
        ++si;
    }
    return si == s.size();
}

bool Matches(const Pattern& p, std::string_view text) {
    // A pattern with a ~ is compared with the text as it stands: "~File" matches only a text with
    // the mnemonic at that place. Without one, "File" matches ~File and Fi~le alike.
    if (p.tilde) return Glob(p, 0, text, 0);
    std::string plain;
    for (char c : text)
        if (c != '~') plain.push_back(c);
    return Glob(p, 0, plain, 0);
}

// --- window names ---------------------------------------------------------

struct Segment {
    // An Id segment uses id, a Text segment uses text. Popup and MessageBox use neither and are
    // recognised by the window's snapshot; ParseName lets them stand only as the first segment of
    // a name.
    enum class Kind { Id, Text, Popup, MessageBox } kind = Kind::Id;
    ULONG id = 0;
    Pattern text;
    bool anyDepth = false;  // after "//": anywhere below, not only a child
};

struct Name {
    std::vector<Segment> segments;
    std::string source;  // as written, for messages
};

std::optional<ULONG> NumberOf(const std::string& s) {
    // strtoul would take an empty string as 0 with nothing left over, so it has to be refused
    // beforehand.
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    unsigned long v = std::strtoul(s.c_str(), &end, 0);
    // Base 0 takes 0x10 as 16 and 010 as 8. The signs are refused because strtoul would accept -1
    // and wrap it to a huge number, and the upper bound matters where unsigned long is wider than
    // 32 bits.
    if (errno != 0 || *end != '\0' || s[0] == '-' || s[0] == '+' || v > 0xFFFFFFFFul) return std::nullopt;
    return ULONG(v);
}

// Unlike NumberOf, this takes a sign and sets no 32-bit bound. Callers that need a narrower range,
// such as an index from 0, test it themselves.
std::optional<long> SignedOf(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return v;
}

const std::map<std::string, ULONG>& FrameIds() {
    // The map is allocated once, on first use, and never destroyed, so it stays usable while the
    // process ends. Keys, Buttons and Verbs do the same.
    static const auto& ids = *new std::map<std::string, ULONG>{{"client", FID_CLIENT},
                                                               {"menu", FID_MENU},
                                                               {"titlebar", FID_TITLEBAR},
                                                               {"sysmenu", FID_SYSMENU},
                                                               {"minmax", FID_MINMAX}};
    return ids;
}

using Aliases = std::map<std::string, Name>;

std::string ParseName(const Word& w, const Aliases& aliases, Name* out) {
    // out has to arrive with no segments, since the tests for "only at the start" below look at
    // whether any are there already.
    out->source = SourceOf(w);
    // Split at the slashes outside quotes; an empty part marks "//".
    std::vector<Word> parts(1);
    // Examples of the split: 10/20 gives the parts 10 and 20; 10//20 gives 10, an empty part and
    // 20; //20 gives two empty parts and 20. A slash inside quotes belongs to the text and splits
    // nothing.
    for (const Char& c : w) {
        if (c.c == '/' && !c.quoted)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    // A leading "//" searches every window; "a//b" any window below a.
    size_t i = 0;
    bool anyDepth = false;
    if (parts.size() > 1 && parts[0].empty()) {
        // With //20 the second part is empty and there is a third, which passes. /20 gives only
        // two parts and is refused here.
        if (parts.size() < 3 || !parts[1].empty())
            return "a name starts with one slash (\"//\" searches all)";
        anyDepth = true;
        // Both empty parts of the leading // are used up, so the loop begins at the first real
        // part with anyDepth already set.
        i = 2;
    }
    for (; i < parts.size(); ++i) {
        const Word& part = parts[i];
        // An empty part sets the flag for the part after it, which takes it over and clears it
        // again. Two empty parts in a row, or one at the very end, leave nothing for the flag to
        // apply to and are errors.
        if (part.empty()) {
            if (anyDepth) return "three slashes in a row";
            if (i + 1 == parts.size()) return "a name ends with a slash";
            anyDepth = true;
            continue;
        }
        Segment s;
        s.anyDepth = anyDepth;
        anyDepth = false;
        // A part without quotes has no markers, and empty parts were dealt with above, so plain
        // holds at least one character when plain[0] is read below.
        std::string plain = Plain(part);
        // Quotes are asked about first, so "10" is the text 10 and not the id, and "popup" is a
        // text and not the keyword.
        if (AnyQuoted(part)) {
            s.kind = Segment::Kind::Text;
            s.text = PatternOf(part);
        } else if (plain[0] == '$') {
            auto a = aliases.find(plain.substr(1));
            if (a == aliases.end()) return "no alias " + plain + " (let it first)";
            if (!out->segments.empty() || s.anyDepth) return "an alias stands only at the start of a name";
            // The alias is expanded while the script is parsed: its segments are copied in and
            // later parts are added after them. With $dlg standing for //"Open", $dlg/1 becomes
            // two segments. A later let of the same alias does not change names already parsed.
            out->segments = a->second.segments;
            continue;
        } else if (auto id = NumberOf(plain)) {
            s.id = *id;
        } else if (auto f = FrameIds().find(plain); f != FrameIds().end()) {
            s.id = f->second;
        } else if (plain == "popup" || plain == "msgbox") {
            if (!out->segments.empty() || s.anyDepth) return plain + " stands only at the start of a name";
            s.kind = plain == "popup" ? Segment::Kind::Popup : Segment::Kind::MessageBox;
        } else {
            return "\"" + Latin1ToUtf8(plain) + "\" is no window id, text (in quotes) or keyword";
        }
        out->segments.push_back(std::move(s));
    }
    if (out->segments.empty()) return "an empty name";
    return {};
}

// The windows as one snapshot, with the children of each.
struct View {
    // The children are kept as indexes into this vector, not as pointers, so a View can be moved
    // or copied. Pointers that Find and Resolve return do point into it and last only as long as
    // the View.
    std::vector<WindowInfo> all;
    std::map<HWND, std::vector<size_t>> kids;

    static View Take() {
        View v;
        v.all = os2::pm::SnapshotWindows();
        // Children are pushed in snapshot order, and this order decides which of several matching
        // windows Find meets first.
        for (size_t i = 0; i < v.all.size(); ++i) v.kids[v.all[i].parent].push_back(i);
        return v;
    }
    const std::vector<size_t>& KidsOf(HWND h) const {
        // A reference is returned, so the empty list for a window without children needs an object
        // that outlives the call.
        static const std::vector<size_t> none;
        auto k = kids.find(h);
        return k == kids.end() ? none : k->second;
    }
    void Below(HWND h, std::vector<size_t>* out) const {
        // Each window goes in before its own descendants, so a // search meets a window before
        // anything inside it, and all below one child before the next child.
        for (size_t k : KidsOf(h)) {
            out->push_back(k);
            Below(all[k].hwnd, out);
        }
    }
};

bool SegmentMatches(const Segment& s, const WindowInfo& w) {
    // A hidden window matches no segment. So a window that still exists but is hidden counts as
    // not shown for wait and as gone for wait-gone.
    if (!w.visible) return false;
    switch (s.kind) {
        case Segment::Kind::Id:
            return w.id == s.id;
        case Segment::Kind::Text:
            return Matches(s.text, w.text);
        case Segment::Kind::Popup: {
            // get_if gives nullptr for any window that is not a menu, so only a menu whose
            // snapshot says popupActive passes.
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
    // The search backs up: when a window matches this segment but nothing below it matches the
    // rest, the next candidate is tried. With two windows of id 10, of which only the second has a
    // child 20, 10/20 finds the child in the second.
    const Segment& s = n.segments[i];
    for (size_t c : candidates) {
        const WindowInfo& w = v.all[c];
        if (!SegmentMatches(s, w)) continue;
        *matched = std::max(*matched, i + 1);
        if (i + 1 == n.segments.size()) return &w;
        // The candidates for the next segment are the direct children, or everything below the
        // window when that segment was written after //.
        std::vector<size_t> next;
        if (n.segments[i + 1].anyDepth)
            v.Below(w.hwnd, &next);
        else
            next = v.KidsOf(w.hwnd);
        if (const WindowInfo* r = Find(v, n, i + 1, next, matched)) return r;
    }
    return nullptr;
}

const WindowInfo* Resolve(const View& v, const Name& n, std::string* why) {
    // A plain first segment is looked for only among the desktop's children. After //, and for
    // popup and msgbox, every window in the snapshot is a candidate, whatever its parent.
    std::vector<size_t> first;
    const Segment& s = n.segments.front();
    if (s.anyDepth || s.kind == Segment::Kind::Popup || s.kind == Segment::Kind::MessageBox) {
        for (size_t i = 0; i < v.all.size(); ++i) first.push_back(i);
    } else {
        first = v.KidsOf(HWND_DESKTOP);
    }
    // Find raises this to the deepest segment reached on any path. For 10/20/30 with a window 10
    // that has no child 20 it ends as 1, and the message says that the first 1 of 3 parts names
    // windows.
    size_t matched = 0;
    const WindowInfo* w = Find(v, n, 0, first, &matched);
    // why may be nullptr, as Gone passes it, where a name that finds nothing is the wanted result.
    // On success *why is left as it was.
    if (!w && why) {
        *why = "no window " + n.source + " is shown";
        if (matched > 0 && matched < n.segments.size())
            *why += " (the first " + std::to_string(matched) + " of its " +
                    std::to_string(n.segments.size()) + " parts name windows, the rest none)";
    }
    return w;
}

// --- what controls hold -------------------------------------------------------

template <class T>
std::string ItemText(const T& e) {
    // The choice is made at compile time by which member the type has, and the first that fits
    // wins, so the order matters for a type with several of them. A type with none gives an empty
    // text, which still keeps its place in the list.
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
    // One text comes out for each element, in the same order. ActOnItem depends on that when it
    // uses an index found in the texts to pick the record out of the snapshot.
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(ItemText(e));
    return out;
}

// The items of a list, combo box, container (its records), menu, notebook
// (its pages' tabs) or toolbar (its tool tips); nullopt for a window that
// holds none.
std::optional<std::vector<std::string>> ItemsOf(const ControlSnapshot& c) {
    return std::visit(
        [](const auto& s) -> std::optional<std::vector<std::string>> {
            // A control that holds a list with nothing in it gives an empty vector, not nullopt.
            // So check-items with 0 passes for an empty list, but fails for a window that has no
            // list at all.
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

// Takes text in the process code page, so a string that is already UTF-8 must not go through here.
// Quotes inside the text are not escaped.
std::string Quote(const std::string& latin1) {
    return "\"" + Latin1ToUtf8(latin1) + "\"";
}

// --- the dump -----------------------------------------------------------------

std::string Hex(ULONG v) {
    // Room enough: 0x, eight digits and the closing zero take 11 bytes for a 32-bit value.
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", v);
    return b;
}

// The lines below a control's own line: what it holds.
void DumpItems(const WindowInfo& w, const std::string& indent, std::string* out) {
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            // The named types come before the general branch at the end, which would otherwise
            // take any of them that has a member items and print only its texts, or, for the spin
            // button, its whole list.
            if constexpr (std::is_same_v<T, ContainerSnapshot>) {
                for (size_t i = 0; i < s.columns.size(); ++i)
                    *out += indent + "column " + std::to_string(i) + " " + Quote(s.columns[i].title) + "\n";
                for (size_t i = 0; i < s.records.size(); ++i) {
                    const ContainerRecordSnapshot& r = s.records[i];
                    *out += indent + "record " + std::to_string(i) + " " + Quote(r.text) +
                            " attr=" + Hex(r.attributes);
                    if (r.attributes & 0x0001) *out += " selected";
                    // The first test keeps a container with no edit open from marking a record
                    // whose pointer is null as well.
                    if (s.editing && s.editing == r.record) *out += " editing";
                    for (const std::string& col : r.columns) *out += " | " + Quote(col);
                    *out += "\n";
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
                // ItemsOf cannot give nullopt here, because this branch is compiled only for types
                // with one of the members that it looks for.
                std::vector<std::string> texts = *ItemsOf(w.control);
                // No index equals -1, so a control without a selected member, or one that reports
                // -1, marks no item.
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
    // Only numbers and fixed words go through this buffer, and these have a bounded length. The
    // class, text and state can be of any length and are appended to the string directly.
    char line[200];
    std::snprintf(line, sizeof line, " id=%u ", i.id);
    *out += indent + i.cls + line + Quote(i.text);
    // Hidden and disabled windows are listed too and marked as such, unlike in the search for
    // names, which passes over hidden ones. The dump can therefore show why a name found nothing.
    std::snprintf(line, sizeof line, " style=0x%08x pos=%d,%d,%dx%d %s %s", i.style, i.x, i.y, i.cx, i.cy,
                  (i.style & WS_VISIBLE) ? "visible" : "hidden",
                  (i.style & WS_DISABLED) ? "disabled" : "enabled");
    *out += line;
    if (i.messageBox) *out += " msgbox";
    if (!i.state.empty()) *out += " " + Latin1ToUtf8(i.state);
    *out += "\n";
    DumpItems(i, indent + "  - ", out);
    // Children follow their parent, one level deeper. At depth 1 a window's line starts with two
    // blanks and the lines for its items with four and a dash.
    for (size_t k : v.KidsOf(i.hwnd)) DumpWindow(v, v.all[k], depth + 1, out);
}

// Every window below root (root's own line first unless it is the
// desktop), as the window-tree dump has them, each control followed by
// what it holds.
std::string DumpTree(const View& v, HWND root) {
    std::string out;
    if (root == HWND_DESKTOP) {
        for (size_t k : v.KidsOf(HWND_DESKTOP)) DumpWindow(v, v.all[k], 0, &out);
    } else {
        // The root is looked for by its handle, as the caller may have found it in an earlier
        // snapshot. If it is not in this one, the result is an empty text.
        for (const WindowInfo& i : v.all)
            if (i.hwnd == root) DumpWindow(v, i, 0, &out);
    }
    return out;
}

// --- keys and buttons -------------------------------------------------------------

const std::map<std::string, USHORT>& Keys() {
    // The published values of the virtual keys.
    static const auto& keys = *new std::map<std::string, USHORT>{
        {"backspace", 0x05}, {"tab", 0x06},    {"backtab", 0x07},  {"newline", 0x08}, {"esc", 0x0F},
        {"space", 0x10},     {"pageup", 0x11}, {"pagedown", 0x12}, {"end", 0x13},     {"home", 0x14},
        {"left", 0x15},      {"up", 0x16},     {"right", 0x17},    {"down", 0x18},    {"insert", 0x1A},
        {"delete", 0x1B},    {"enter", 0x1E},  {"f1", 0x20},       {"f2", 0x21},      {"f3", 0x22},
        {"f4", 0x23},        {"f5", 0x24},     {"f6", 0x25},       {"f7", 0x26},      {"f8", 0x27},
        {"f9", 0x28},        {"f10", 0x29},    {"f11", 0x2A},      {"f12", 0x2B}};
    return keys;
}

const std::map<std::string, ULONG>& Buttons() {
    static const auto& buttons = *new std::map<std::string, ULONG>{
        {"ok", MBID_OK},       {"cancel", MBID_CANCEL}, {"abort", MBID_ABORT},
        {"retry", MBID_RETRY}, {"ignore", MBID_IGNORE}, {"yes", MBID_YES},
        {"no", MBID_NO},       {"help", MBID_HELP},     {"enter", MBID_ENTER}};
    return buttons;
}

std::string Lower(std::string s) {
    // tolower is defined only for values of unsigned char and EOF; a plain char above 0x7F may be
    // negative, hence the cast.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// --- steps ----------------------------------------------------------------------

enum class Kind {
    Name,     // a window name
    Text,     // a text (a pattern where the verb compares)
    Number,   // a whole number (negative too)
    Key,      // a key name or a quoted character
    Button,   // a message-box button name or a window id
    Item,     // an item: its 0-based index, or its text in quotes
    File,     // a Linux path
    Drive,    // a drive letter, "E" or "E:"
    Word,     // a bare word (an alias)
    Seconds,  // a whole number of seconds, 1 or more
};

struct Arg {
    // ParseArg fills only the members its kind needs: name for Name, text and pattern for Text,
    // text alone for File, Drive and Word, number for the numeric kinds. The others keep their
    // defaults.
    Name name;
    Pattern pattern;
    std::string text;  // process code page (a file: UTF-8)
    long number = 0;
    // For a key or an item this tells the two spellings apart: true means number holds the key
    // code or the item's number, false means the quoted form in text (and, for an item, pattern)
    // is to be used.
    bool isNumber = false;
};

// Declared ahead because Handler names its methods, and Step, which points to a Verb, has to be
// known before the class itself.
class Runner;
using Handler = std::string (Runner::*)(const std::vector<Arg>&);

// One row of the verb table. Parse checks the number and kinds of a line's words against args, so
// a handler can index its arguments without testing them again, except for those that optional
// allows to be missing.
struct Verb {
    const char* name;
    std::vector<Kind> args;
    size_t optional;  // how many of the last args may be left out
    Handler handler;
    bool runsAtParse = false;  // let: only shapes the names that follow
};

const std::vector<Verb>& Verbs();

}  // namespace

struct Step {
    int line = 0;
    std::string source;  // the line as written (UTF-8)
    // Points into the table that Verbs keeps for the life of the process, so a step stays valid
    // after Parse has returned.
    const Verb* verb = nullptr;
    std::vector<Arg> args;
};

struct Script {
    std::vector<Step> steps;
};

void ScriptDeleter::operator()(Script* s) const {
    // The delete stands where Script is a complete type. Deleting through a mere declaration would
    // not run the destructors of its steps.
    delete s;
}

size_t StepCount(const Script& script) {
    // Blank lines, comments and let lines leave no step behind, so this can be less than the
    // number of lines.
    return script.steps.size();
}

namespace {

// Carries out the steps of one run. Each handler returns an empty string on success, else the
// reason it failed. Most build a condition or an action and hand it to Wait, Check or Act; limit_
// is the only thing one step changes for the next.
class Runner {
  public:
    // Only a reference is kept, so the options have to outlive the runner. Run makes both sure by
    // keeping the runner local.
    explicit Runner(const RunOptions& o) : o_(o) {}

    std::string RunStep(const Step& s) { return (this->*(s.verb->handler))(s.args); }

    // --- flow
    std::string Timeout(const std::vector<Arg>& a) {
        // Holds for every later step of the run until the next timeout. ParseArg has refused
        // anything below 1, so the bound cannot be zero or negative.
        limit_ = std::chrono::seconds(a[0].number);
        return {};
    }
    // Not called in a run: Parse stores the alias and goes on without adding a step. The method is
    // there because each row of the table has a handler.
    std::string Let(const std::vector<Arg>&) { return {}; }
    std::string Exit(const std::vector<Arg>& a) {
        // Without an argument the code is 0. If no exitNow is set, or it returns, the step counts
        // as done and the script goes on.
        int code = a.empty() ? 0 : int(a[0].number);
        if (o_.exitNow) o_.exitNow(code);
        return {};
    }
    std::string Echo(const std::vector<Arg>& a) {
        if (o_.echo) o_.echo(Latin1ToUtf8(a[0].text));
        return {};
    }
    std::string WaitFile(const std::vector<Arg>& a) {
        std::string path = a[0].text;
        return Wait([&](std::string* why) {
            // With an error code, exists returns false instead of throwing, so a directory that
            // cannot be read counts as the file not being there yet, and the wait goes on.
            std::error_code ec;
            if (std::filesystem::exists(path, ec)) return true;
            *why = "no file " + path;
            return false;
        });
    }

    // --- waiting and checking
    std::string WaitShown(const std::vector<Arg>& a) { return Wait(Shown(a[0].name)); }
    // Each wait verb and its check twin share one condition and differ only in how long they look.
    // The conditions keep references to the arguments, which belong to the step and outlive the
    // call.
    std::string CheckShown(const std::vector<Arg>& a) { return Check(Shown(a[0].name)); }
    std::string WaitGone(const std::vector<Arg>& a) { return Wait(Gone(a[0].name)); }
    std::string CheckGone(const std::vector<Arg>& a) { return Check(Gone(a[0].name)); }
    std::string WaitText(const std::vector<Arg>& a) { return Wait(TextIs(a[0].name, a[1].pattern)); }
    std::string CheckText(const std::vector<Arg>& a) { return Check(TextIs(a[0].name, a[1].pattern)); }
    std::string WaitState(const std::vector<Arg>& a) { return Wait(StateIs(a[0].name, a[1].pattern)); }
    std::string CheckState(const std::vector<Arg>& a) { return Check(StateIs(a[0].name, a[1].pattern)); }
    std::string WaitItems(const std::vector<Arg>& a) { return Wait(ItemCount(a[0].name, a[1].number)); }
    std::string CheckItems(const std::vector<Arg>& a) { return Check(ItemCount(a[0].name, a[1].number)); }
    std::string WaitItem(const std::vector<Arg>& a) {
        return Wait(ItemIs(a[0].name, a[1].number, a[2].pattern));
    }
    std::string CheckItem(const std::vector<Arg>& a) {
        return Check(ItemIs(a[0].name, a[1].number, a[2].pattern));
    }
    std::string Dump(const std::vector<Arg>& a) {
        // Without a window name the whole desktop is dumped at once. With one, the step first
        // waits for that window to be shown and fails if it does not come within the bound.
        HWND root = HWND_DESKTOP;
        if (a.size() > 1) {
            std::string r = Wait([&](std::string* why) {
                View v = View::Take();
                const WindowInfo* w = Resolve(v, a[1].name, why);
                // Only the handle is taken out, since w points into a View that ends with this
                // pass. The dump below takes a snapshot of its own.
                if (w) root = w->hwnd;
                return w != nullptr;
            });
            if (!r.empty()) return r;
        }
        std::string text = DumpTree(View::Take(), root);
        // The text is written under another name and then renamed, so that someone waiting for the
        // file, as wait-file does, never finds it half written.
        std::string tmp = a[0].text + ".part";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f << text;
            // Flushed before the test, because a write error, such as a full disk, may show only
            // when the buffer goes out. The block ends the stream before the rename.
            f.flush();
            if (!f) return "cannot write " + tmp;
        }
        std::error_code ec;
        std::filesystem::rename(tmp, a[0].text, ec);
        if (ec) return "cannot write " + a[0].text + ": " + ec.message();
        return {};
    }

    // --- acting
    std::string Click(const std::vector<Arg>& a) {
        // Either a window alone or a window with a point. Parse has refused two arguments,
        // although the table's count of optional ones would allow them.
        if (a.size() == 3) {
            return Act(a[0].name, [&](const WindowInfo& w, std::string*) {
                return pmtest::ClickAt(w.hwnd, LONG(a[1].number), LONG(a[2].number));
            });
        }
        return Act(a[0].name, [](const WindowInfo& w, std::string*) { return pmtest::Click(w.hwnd); });
    }
    std::string Type(const std::vector<Arg>& a) {
        return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
            if (pmtest::Type(w.hwnd, a[1].text)) return true;
            *why = "the window takes no typed text (read-only, or no field)";
            return false;
        });
    }
    std::string Key(const std::vector<Arg>& a) {
        return Act(a[0].name, [&](const WindowInfo& w, std::string*) {
            // ParseArg has set either a key code or a text of exactly one character, so text[0]
            // exists whenever isNumber is false.
            return a[1].isNumber ? pmtest::PressKey(w.hwnd, USHORT(a[1].number))
                                 : pmtest::PressChar(w.hwnd, a[1].text[0]);
        });
    }
    std::string Menu(const std::vector<Arg>& a) {
        return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
            if (!std::holds_alternative<MenuSnapshot>(w.control)) {
                *why = "the window is no menu";
                return false;
            }
            USHORT id = 0;
            // A bare number is taken here as the item's id, not as its position in the menu,
            // although other verbs with the same kind of argument count from 0.
            if (a[1].isNumber) {
                id = USHORT(a[1].number);
            } else if (!MenuItemByText(w.hwnd, a[1].pattern, 0, &id)) {
                *why = "the menu has no item " + a[1].pattern.source;
                return false;
            }
            if (pmtest::ChooseMenuItem(w.hwnd, id)) return true;
            *why = "the menu refused item " + std::to_string(id) + " (none, disabled, or a submenu)";
            return false;
        });
    }
    std::string Answer(const std::vector<Arg>& a) {
        return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
            // The button is looked up anew in each pass, so one that appears late, or cannot be
            // pressed yet, is tried again until the bound.
            HWND button = WinWindowFromID(w.hwnd, ULONG(a[1].number));
            if (button && pmtest::Click(button)) return true;
            *why = "the window has no button " + std::to_string(a[1].number) + " that can be pressed";
            return false;
        });
    }
    std::string Close(const std::vector<Arg>& a) {
        return Act(a[0].name, [](const WindowInfo& w, std::string*) { return pmtest::Close(w.hwnd); });
    }
    std::string Resize(const std::vector<Arg>& a) {
        return Act(a[0].name, [&](const WindowInfo& w, std::string*) {
            return pmtest::ResizeFrame(w.hwnd, LONG(a[1].number), LONG(a[2].number));
        });
    }
    // A list's or combo box's item, or a container's record, clicked.
    std::string Select(const std::vector<Arg>& a) {
        // ClickRecord is called with two arguments here and with three in SelectMore, so a small
        // lambda fits it to the shape ActOnItem expects. DoubleClick can pass its two functions as
        // they are.
        return ActOnItem(a[0].name, a[1], pmtest::SelectItem,
                         [](HWND cnr, const RECORDCORE* r) { return pmtest::ClickRecord(cnr, r); });
    }
    std::string DoubleClick(const std::vector<Arg>& a) {
        return ActOnItem(a[0].name, a[1], pmtest::DoubleClickItem, pmtest::DoubleClickRecord);
    }
    // Containers: Ctrl and Shift with the click, all records, the pop-up
    // menu, a drag, an edit in place.
    std::string SelectMore(const std::vector<Arg>& a) {
        // nullptr in place of the list action makes ActOnItem refuse anything but a container,
        // with a message that says so. SelectRange, Drag and EditRecord use the same.
        return ActOnItem(a[0].name, a[1], nullptr,
                         [](HWND cnr, const RECORDCORE* r) { return pmtest::ClickRecord(cnr, r, KC_CTRL); });
    }
    std::string SelectRange(const std::vector<Arg>& a) {
        return ActOnItem(a[0].name, a[1], nullptr,
                         [](HWND cnr, const RECORDCORE* r) { return pmtest::ClickRecord(cnr, r, KC_SHIFT); });
    }
    std::string SelectAll(const std::vector<Arg>& a) {
        return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
            if (!std::holds_alternative<ContainerSnapshot>(w.control)) {
                *why = a[0].name.source + " is no container";
                return false;
            }
            return pmtest::SelectAllRecords(w.hwnd);
        });
    }
    std::string ContextMenu(const std::vector<Arg>& a) {
        // With an item the menu is asked for on that record. Without one the record passed below
        // is nullptr, and ActOnItem is not used, so the test for a container is made here.
        if (a.size() > 1) return ActOnItem(a[0].name, a[1], nullptr, pmtest::ContextMenuOnRecord);
        return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
            if (!std::holds_alternative<ContainerSnapshot>(w.control)) {
                *why = a[0].name.source + " is no container";
                return false;
            }
            return pmtest::ContextMenuOnRecord(w.hwnd, nullptr);
        });
    }
    std::string Drag(const std::vector<Arg>& a) {
        return ActOnItem(a[0].name, a[1], nullptr, pmtest::DragRecord);
    }
    // The edit opens, takes the text and ends keeping it, in this order on
    // the container's thread.
    std::string Edit(const std::vector<Arg>& a) { return EditRecord(a[0].name, a[1], -1, a[2].text); }
    std::string EditCell(const std::vector<Arg>& a) {
        // The column comes from the script. Edit goes the same way with -1 in its place, as it
        // names no column.
        return EditRecord(a[0].name, a[1], LONG(a[2].number), a[3].text);
    }
    std::string SpinUp(const std::vector<Arg>& a) {
        return Act(a[0].name, [](const WindowInfo& w, std::string*) { return pmtest::SpinUp(w.hwnd); });
    }
    std::string SpinDown(const std::vector<Arg>& a) {
        return Act(a[0].name, [](const WindowInfo& w, std::string*) { return pmtest::SpinDown(w.hwnd); });
    }
    // The directory chooser that is up goes, entry by entry, to the
    // directory and takes it (OK).
    std::string ChooseDirectory(const std::vector<Arg>& a) {
        std::string target = a[0].text;
        // Only a Linux path is mapped; anything else is taken as an OS/2 path. The argument is in
        // the process code page, so it goes back to UTF-8 for the mapping. A path without an OS/2
        // name fails at once, without a wait.
        if (!target.empty() && target[0] == '/') {
            auto mapped = os2::kernel::MapPathFromLinux(Latin1ToUtf8(target));
            if (!mapped) return "the directory " + Latin1ToUtf8(target) + " has no OS/2 name";
            target = *mapped;
        }
        while (target.size() > 3 && target.back() == '\\') target.pop_back();
        // Each pass goes at most one directory further and returns false, so that Wait comes back
        // with a fresh snapshot. From C:\DOCS to C:\OS2\APPS the passes open .., then OS2, then
        // APPS, and a last one presses OK. All of them share one bound.
        return Wait([&](std::string* why) {
            View v = View::Take();
            const WindowInfo* list = nullptr;
            for (const WindowInfo& i : v.all)
                if (i.visible && std::holds_alternative<DirChooserSnapshot>(i.control)) list = &i;
            if (!list) {
                *why = "no directory chooser is up";
                return false;
            }
            const auto& c = std::get<DirChooserSnapshot>(list->control);
            HWND dlg = list->parent;
            // While the chooser is opening a directory, its path and entries cannot be relied on
            // for the next choice, so this pass does nothing.
            if (!list->reachable || c.opening) {
                *why = "the directory chooser is busy";
                return false;
            }
            if (c.directory == target) return pmtest::DirChooserOk(dlg);
            std::string here = c.directory;
            if (here.back() != '\\') here += '\\';
            std::string next = "..";
            if (target.compare(0, here.size(), here) == 0) {
                next = target.substr(here.size());
                next = next.substr(0, next.find('\\'));
            }
            if (std::find(c.entries.begin(), c.entries.end(), next) == c.entries.end()) {
                *why = "the chooser shows " + Quote(c.directory) + " without " + Quote(next);
                return false;
            }
            if (!pmtest::DirChooserOpen(dlg, next))
                *why = "the chooser did not go into " + Quote(next) + " of " + Quote(c.directory);
            // Look again at where it is now.
            return false;
        });
    }
    // Notebooks: a tab by its page id or text, the page arrows.
    std::string Tab(const std::vector<Arg>& a) {
        return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
            const auto* book = std::get_if<NotebookSnapshot>(&w.control);
            if (!book) {
                *why = a[0].name.source + " is no notebook";
                return false;
            }
            for (const NotebookPageSnapshot& p : book->pages) {
                // A number is the page's id, not its place in the notebook. A text is compared
                // with the tabs in page order.
                bool named = a[1].isNumber ? p.id == ULONG(a[1].number) : Matches(a[1].pattern, p.tab);
                if (!named) continue;
                if (pmtest::ClickNotebookTab(w.hwnd, p.id)) return true;
                *why =
                    "the tab of page " + std::to_string(p.id) + " cannot be clicked (a page without a tab?)";
                // The first page that fits decides. If its tab cannot be clicked, later pages with
                // the same text are not tried; the same page is tried again in the next pass.
                return false;
            }
            *why = a[0].name.source + " has no page " +
                   (a[1].isNumber ? std::to_string(a[1].number) : a[1].pattern.source);
            return false;
        });
    }
    std::string NextPage(const std::vector<Arg>& a) {
        return Act(a[0].name,
                   [](const WindowInfo& w, std::string*) { return pmtest::NotebookNextPage(w.hwnd); });
    }
    std::string PreviousPage(const std::vector<Arg>& a) {
        return Act(a[0].name,
                   [](const WindowInfo& w, std::string*) { return pmtest::NotebookPreviousPage(w.hwnd); });
    }
    // The file dialog that is up takes the file (a Linux path from '/',
    // else an OS/2 path or a name in the directory shown) and OK; the step
    // ends when the dialog has gone.
    std::string ChooseFile(const std::vector<Arg>& a) {
        std::string file = a[0].text;
        // ParseArg leaves a file name in UTF-8, which is right for a Linux path. An OS/2 path or a
        // bare name is turned back into the process code page.
        if (file.empty() || file[0] != '/') file = Utf8ToLatin1(file);
        // Kept outside the first wait because the second one has to ask about the very dialog that
        // took the file.
        HWND dlg = 0;
        std::string r = Wait([&](std::string* why) {
            View v = View::Take();
            for (const WindowInfo& i : v.all)
                if (i.reachable && std::holds_alternative<FileDialogSnapshot>(i.control)) dlg = i.parent;
            if (!dlg) {
                *why = "no file dialog is up";
                return false;
            }
            // The name has to be in before OK is pressed; if the dialog refuses it, OK is not
            // tried.
            if (pmtest::ChooseFile(dlg, file) && pmtest::FileDialogOk(dlg)) return true;
            *why = "the file dialog did not take " + Latin1ToUtf8(file);
            // Forgotten again, so that the next pass has to find a reachable dialog anew. A handle
            // left over from this pass would get by the test above even if the dialog had gone.
            dlg = 0;
            return false;
        });
        if (!r.empty()) return r;
        // This second wait starts a bound of its own, so the step as a whole can take up to twice
        // the limit.
        return Wait([&](std::string* why) {
            // No snapshot for the list means that the dialog has gone, which ends the step. While
            // it is up, a message it shows goes into the reason for the timeout.
            auto list = pmtest::Control<FileDialogSnapshot>(pmtest::FileDialogList(dlg));
            if (!list) return true;
            if (!list->message.empty()) {
                *why = "the file dialog stays up: " + Quote(list->message);
                return false;
            }
            *why = "the file dialog stays up";
            return false;
        });
    }
    // The file drag under way is dropped on a directory, or cancelled.
    std::string Drop(const std::vector<Arg>& a) {
        return OnDrag(
            [&](HWND drag) { return pmtest::DropOnDirectory(drag, a[0].text); },
            "the drag was not dropped on " + a[0].text + " (no such directory, or a name too long)");
    }
    std::string CancelDrag(const std::vector<Arg>&) {
        return OnDrag([](HWND drag) { return pmtest::CancelDrag(drag); }, "the drag was not cancelled");
    }
    // Waits until no file drag is under way or being rendered.
    std::string WaitNoDrag(const std::vector<Arg>&) {
        // Any window with a drag snapshot holds the step up, whether the drag is still open or
        // already dropped. After a drop the reason counts the files, such as 2 of its 5 files
        // rendered.
        return Wait([](std::string* why) {
            View v = View::Take();
            for (const WindowInfo& i : v.all)
                if (const auto* d = std::get_if<DragSnapshot>(&i.control)) {
                    *why = d->droppedOn.empty() ? "a drag is under way"
                                                : "the drag on " + Quote(d->droppedOn) + " has " +
                                                      std::to_string(d->rendered) + " of its " +
                                                      std::to_string(d->files.size()) + " files rendered";
                    return false;
                }
            return true;
        });
    }
    std::string Pointer(const std::vector<Arg>& a) {
        // Takes no window and waits for nothing, so it does not go through Act.
        pmtest::SetPointer(LONG(a[0].number), LONG(a[1].number));
        return {};
    }

    // --- the CD-ROM drives
    std::string Eject(const std::vector<Arg>& a) {
        // ParseArg has reduced the drive to one capital letter, so e, E and e: all arrive as E.
        // The drive verbs act once and do not wait or try again.
        if (!os2::cdrom::RemoveDisc(a[0].text[0])) return "no drive " + a[0].text + ":";
        return {};
    }
    std::string Load(const std::vector<Arg>& a) {
        std::string err = os2::cdrom::MountImage(a[0].text[0], a[1].text);
        if (!err.empty()) return "the disc " + a[1].text + " cannot be loaded: " + err;
        return {};
    }
    std::string Slow(const std::vector<Arg>& a) {
        if (!os2::cdrom::SetReadDelayMs(a[0].text[0], uint32_t(a[1].number)))
            return "no drive " + a[0].text + ":";
        return {};
    }

  private:
    using Cond = std::function<bool(std::string* why)>;

    // Waits until cond holds, within the step's bound.
    std::string Wait(const Cond& cond) {
        // The end is fixed once, so the passes share a single bound however often something
        // changes.
        const auto end = Clock::now() + limit_;
        std::string why;
        for (;;) {
            // Read before cond looks at the windows. A change that comes while cond is looking
            // then differs from the count handed to WaitForChange below; read afterwards, it would
            // be taken as already seen.
            uint64_t seen = os2::pm::ChangeCount();
            // Cleared for each pass, so the message tells what was wrong at the last look, and Act
            // can tell whether this pass gave a reason.
            why.clear();
            // The condition is tried before the stop flag and the clock, so it gets at least one
            // look and a success counts even when the program is ending or the time is just up.
            if (cond(&why)) return {};
            if (o_.stop && o_.stop->load()) return "the program ended first: " + why;
            // The clock is read after cond, which may itself take time. What is left also caps the
            // pause below: with 7 ms to go it is 7 ms, else 20.
            auto now = Clock::now();
            if (now >= end) {
                auto s = std::chrono::duration_cast<std::chrono::seconds>(limit_).count();
                return "timed out after " + std::to_string(s) + " s: " + why;
            }
            // Some changes (a file appearing, a thread ending) touch no
            // window: look again after a short while in any case.
            os2::pm::WaitForChange(seen, std::min<std::chrono::milliseconds>(
                                             std::chrono::duration_cast<std::chrono::milliseconds>(end - now),
                                             std::chrono::milliseconds(20)));
        }
    }

    // One look and no second try, so a script that expects a change puts a wait before the check.
    std::string Check(const Cond& cond) {
        std::string why;
        return cond(&why) ? std::string() : "the check failed: " + why;
    }

    // Waits for the window to be reachable, then acts; an action that is
    // refused is tried again until the bound.
    std::string Act(const Name& n, const std::function<bool(const WindowInfo&, std::string*)>& act) {
        // The window is looked up again in every pass, since it may have been closed and made
        // anew. act can run many times, so it should return false only where doing it again is
        // acceptable.
        return Wait([&](std::string* why) {
            View v = View::Take();
            const WindowInfo* w = Resolve(v, n, why);
            if (!w) return false;
            // Being shown is not enough to act. This is taken as not yet, not as a failure, so the
            // step goes through once the window can be reached.
            if (!w->reachable) {
                *why = n.source + " is shown but disabled (a modal window is up?)";
                return false;
            }
            if (act(*w, why)) return true;
            // The general reason is used only if act gave none, so a handler without a message of
            // its own still leaves something for the timeout to report.
            if (why->empty()) *why = n.source + " did not take the action";
            return false;
        });
    }

    std::string OnDrag(const std::function<bool(HWND)>& act, const std::string& refused) {
        return Wait([&](std::string* why) {
            View v = View::Take();
            for (const WindowInfo& i : v.all) {
                const auto* d = std::get_if<DragSnapshot>(&i.control);
                // A drag that has no files, is already dropped or is cancelled cannot be acted on
                // any more. It is passed over, so a finished drag whose window is still there does
                // not get in the way of a new one.
                if (!d || d->files.empty() || !d->droppedOn.empty() || d->cancelled) continue;
                if (act(i.hwnd)) return true;
                *why = refused;
                return false;
            }
            *why = "no file drag is under way";
            return false;
        });
    }

    std::string EditRecord(const Name& n, const Arg& item, LONG column, const std::string& text) {
        return ActOnItem(n, item, nullptr, [&](HWND cnr, const RECORDCORE* r) {
            // Each part runs only if the one before succeeded. If one is refused, the whole counts
            // as refused, and Act begins again from opening the edit.
            return pmtest::BeginRecordEdit(cnr, r, column) && pmtest::Type(cnr, text) &&
                   pmtest::EndRecordEdit(cnr, true);
        });
    }

    // Acts on an item of a list (onItem) or on a record of a container
    // (onRecord), given by its index or its text; nullptr: the verb is not
    // for that kind of window.
    std::string ActOnItem(const Name& n, const Arg& item, bool (*onItem)(HWND, LONG),
                          const std::function<bool(HWND, const RECORDCORE*)>& onRecord) {
        return Act(n, [&](const WindowInfo& w, std::string* why) {
            const auto* cnr = std::get_if<ContainerSnapshot>(&w.control);
            // In Select and DoubleClick both actions are given, so this lets every window through
            // and the test for items below decides. The verbs for containers alone give no onItem
            // and stop here for anything else.
            if ((cnr && !onRecord) || (!cnr && !onItem)) {
                *why = n.source + (onItem ? " is no list or combo box" : " is no container");
                return false;
            }
            auto items = ItemsOf(w.control);
            if (!items) {
                *why = n.source + " holds no items";
                return false;
            }
            LONG index = -1;
            if (item.isNumber) {
                // ParseArg has refused negative numbers for items, so the cast keeps the value. An
                // index past the end leaves -1 and is reported with the number of items, and a
                // list still being filled gets another try.
                if (size_t(item.number) < items->size()) index = LONG(item.number);
            } else {
                // The first item whose text matches is taken; the loop ends as soon as index is
                // set, so later items with the same text can be reached only by number.
                for (size_t i = 0; i < items->size() && index < 0; ++i)
                    if (Matches(item.pattern, (*items)[i])) index = LONG(i);
            }
            if (index < 0) {
                *why = n.source + " holds no item " +
                       (item.isNumber ? std::to_string(item.number) : item.pattern.source) + " (" +
                       std::to_string(items->size()) + " items)";
                return false;
            }
            // For a container the texts came from its records, in order, so the index fits both.
            // The record pointer comes from the same snapshot that the text was matched in.
            if (cnr ? onRecord(w.hwnd, cnr->records[size_t(index)].record) : onItem(w.hwnd, index))
                return true;
            *why = n.source + " refused item " + std::to_string(index);
            return false;
        });
    }

    Cond Shown(const Name& n) {
        // The snapshot is a temporary that is gone when the line ends. Only whether a window was
        // found is kept, not the pointer to it.
        return [&n](std::string* why) { return Resolve(View::Take(), n, why) != nullptr; };
    }
    Cond Gone(const Name& n) {
        return [&n](std::string* why) {
            // No reason is asked for, as a name that finds nothing is what is wanted here. Since
            // names skip hidden windows, hiding the window is enough.
            if (!Resolve(View::Take(), n, nullptr)) return true;
            *why = n.source + " is still shown";
            return false;
        };
    }
    Cond TextIs(const Name& n, const Pattern& p) {
        return [&n, &p](std::string* why) {
            View v = View::Take();
            const WindowInfo* w = Resolve(v, n, why);
            // A window that is not there fails the condition with the reason from Resolve, so an
            // empty text or * does not match a missing window.
            if (!w) return false;
            if (Matches(p, w->text)) return true;
            *why = n.source + " shows " + Quote(w->text) + ", not " + p.source;
            return false;
        };
    }
    Cond StateIs(const Name& n, const Pattern& p) {
        return [&n, &p](std::string* why) {
            View v = View::Take();
            const WindowInfo* w = Resolve(v, n, why);
            if (!w) return false;
            if (Matches(p, w->state)) return true;
            *why = "the state of " + n.source + " is " + Quote(w->state) + ", not " + p.source;
            return false;
        };
    }
    Cond ItemCount(const Name& n, long count) {
        return [&n, count](std::string* why) {
            View v = View::Take();
            const WindowInfo* w = Resolve(v, n, why);
            if (!w) return false;
            auto items = ItemsOf(w->control);
            // A window without items fails even for a count of 0, unlike an empty list.
            if (!items) {
                *why = n.source + " holds no items";
                return false;
            }
            if (long(items->size()) == count) return true;
            *why =
                n.source + " holds " + std::to_string(items->size()) + " items, not " + std::to_string(count);
            return false;
        };
    }
    Cond ItemIs(const Name& n, long index, const Pattern& p) {
        return [&n, index, &p](std::string* why) {
            View v = View::Take();
            const WindowInfo* w = Resolve(v, n, why);
            if (!w) return false;
            auto items = ItemsOf(w->control);
            if (!items) {
                *why = n.source + " holds no items";
                return false;
            }
            // Number arguments may be negative, so the lower bound is tested here before the cast,
            // which would turn -1 into a huge index.
            if (index < 0 || size_t(index) >= items->size()) {
                *why = n.source + " holds " + std::to_string(items->size()) + " items, none at " +
                       std::to_string(index);
                return false;
            }
            if (Matches(p, (*items)[size_t(index)])) return true;
            *why = "item " + std::to_string(index) + " of " + n.source + " is " +
                   Quote((*items)[size_t(index)]) + ", not " + p.source;
            return false;
        };
    }

    // The id of the first item, in this menu or its submenus, whose text
    // matches.
    static bool MenuItemByText(HWND menu, const Pattern& p, int depth, USHORT* id) {
        auto m = pmtest::Control<MenuSnapshot>(menu);
        // The depth ends the search should submenus refer back to one another. The first menu is
        // depth 0, so nine levels are looked at.
        if (!m || depth > 8) return false;
        // All items of this menu are compared before any submenu is entered, so an item here wins
        // over one with the same text further down. Submenu headings and separators are left out,
        // as they cannot be chosen.
        for (const MenuItemSnapshot& i : m->items)
            if (!(i.style & (MIS_SUBMENU | MIS_SEPARATOR)) && Matches(p, i.text)) {
                *id = i.id;
                return true;
            }
        for (const MenuItemSnapshot& i : m->items)
            if (i.submenu && MenuItemByText(i.submenu, p, depth + 1, id)) return true;
        return false;
    }

    const RunOptions& o_;
    // Stays in force until a timeout step changes it. Each run has its own runner and so begins
    // with the default again.
    std::chrono::milliseconds limit_ = kDefaultStepLimit;
};

const std::vector<Verb>& Verbs() {
    using K = Kind;
    // The table is built once and not changed afterwards, which keeps the pointers in the steps
    // valid. The number after the kinds counts the optional ones from the end: click has three
    // kinds and 2 optional, so it takes one to three words.
    static const auto& verbs = *new std::vector<Verb>{
        // flow
        {"timeout", {K::Seconds}, 0, &Runner::Timeout},
        {"let", {K::Word, K::Name}, 0, &Runner::Let, true},
        {"exit", {K::Number}, 1, &Runner::Exit},
        {"echo", {K::Text}, 0, &Runner::Echo},
        {"wait-file", {K::File}, 0, &Runner::WaitFile},
        // waiting and checking
        {"wait", {K::Name}, 0, &Runner::WaitShown},
        {"check", {K::Name}, 0, &Runner::CheckShown},
        {"wait-gone", {K::Name}, 0, &Runner::WaitGone},
        {"check-gone", {K::Name}, 0, &Runner::CheckGone},
        {"wait-text", {K::Name, K::Text}, 0, &Runner::WaitText},
        {"check-text", {K::Name, K::Text}, 0, &Runner::CheckText},
        {"wait-state", {K::Name, K::Text}, 0, &Runner::WaitState},
        {"check-state", {K::Name, K::Text}, 0, &Runner::CheckState},
        {"wait-items", {K::Name, K::Number}, 0, &Runner::WaitItems},
        {"check-items", {K::Name, K::Number}, 0, &Runner::CheckItems},
        {"wait-item", {K::Name, K::Number, K::Text}, 0, &Runner::WaitItem},
        {"check-item", {K::Name, K::Number, K::Text}, 0, &Runner::CheckItem},
        {"dump", {K::File, K::Name}, 1, &Runner::Dump},
        // acting
        {"click", {K::Name, K::Number, K::Number}, 2, &Runner::Click},
        {"type", {K::Name, K::Text}, 0, &Runner::Type},
        {"key", {K::Name, K::Key}, 0, &Runner::Key},
        {"menu", {K::Name, K::Item}, 0, &Runner::Menu},
        {"answer", {K::Name, K::Button}, 0, &Runner::Answer},
        {"close", {K::Name}, 0, &Runner::Close},
        {"resize", {K::Name, K::Number, K::Number}, 0, &Runner::Resize},
        {"pointer", {K::Number, K::Number}, 0, &Runner::Pointer},
        {"select", {K::Name, K::Item}, 0, &Runner::Select},
        {"select-more", {K::Name, K::Item}, 0, &Runner::SelectMore},
        {"select-range", {K::Name, K::Item}, 0, &Runner::SelectRange},
        {"select-all", {K::Name}, 0, &Runner::SelectAll},
        {"context-menu", {K::Name, K::Item}, 1, &Runner::ContextMenu},
        {"drag", {K::Name, K::Item}, 0, &Runner::Drag},
        {"edit", {K::Name, K::Item, K::Text}, 0, &Runner::Edit},
        {"edit-cell", {K::Name, K::Item, K::Number, K::Text}, 0, &Runner::EditCell},
        {"double-click", {K::Name, K::Item}, 0, &Runner::DoubleClick},
        {"spin-up", {K::Name}, 0, &Runner::SpinUp},
        {"spin-down", {K::Name}, 0, &Runner::SpinDown},
        {"choose-dir", {K::Text}, 0, &Runner::ChooseDirectory},
        {"choose-file", {K::File}, 0, &Runner::ChooseFile},
        {"tab", {K::Name, K::Item}, 0, &Runner::Tab},
        {"next-page", {K::Name}, 0, &Runner::NextPage},
        {"previous-page", {K::Name}, 0, &Runner::PreviousPage},
        {"drop", {K::File}, 0, &Runner::Drop},
        {"cancel-drag", {}, 0, &Runner::CancelDrag},
        {"wait-no-drag", {}, 0, &Runner::WaitNoDrag},
        // the CD-ROM drives
        {"eject", {K::Drive}, 0, &Runner::Eject},
        {"load", {K::Drive, K::File}, 0, &Runner::Load},
        {"slow", {K::Drive, K::Number}, 0, &Runner::Slow},
    };
    return verbs;
}

// One argument of a kind from a word.
std::string ParseArg(Kind kind, const Word& w, const Aliases& aliases, Arg* out) {
    std::string plain = Plain(w);
    // Kept beside the plain text because quotes change the meaning of some kinds: "5" is an item's
    // text while 5 is its index, and "a" is a character while a bare word is the name of a key.
    bool quoted = AnyQuoted(w);
    switch (kind) {
        case Kind::Name:
            return ParseName(w, aliases, &out->name);
        case Kind::Text:
            out->text = plain;
            out->pattern = PatternOf(w);
            return {};
        case Kind::File:
            // File names leave the process code page here, so handlers get UTF-8 in this kind
            // only. The test for an empty name catches "".
            out->text = Latin1ToUtf8(plain);
            if (out->text.empty()) return "an empty file name";
            return {};
        case Kind::Number:
        case Kind::Seconds: {
            // A number in quotes is refused rather than converted, so a misplaced text argument
            // shows up when the script is parsed.
            auto n = quoted ? std::nullopt : SignedOf(plain);
            if (!n) return "\"" + Latin1ToUtf8(plain) + "\" is no number";
            if (kind == Kind::Seconds && *n < 1) return "a bound of less than a second";
            out->number = *n;
            out->isNumber = true;
            return {};
        }
        case Kind::Key: {
            if (quoted) {
                // Counted after the escapes are resolved, so "\t" and "\"" are one character each,
                // while "" and "ab" are errors.
                if (plain.size() != 1) return "a key in quotes is one character";
                out->text = plain;
                return {};
            }
            // Key names are looked up in small letters, so Enter and ENTER work like enter. Button
            // names are treated alike below.
            auto k = Keys().find(Lower(plain));
            if (k == Keys().end()) return "no key " + Latin1ToUtf8(plain);
            out->number = k->second;
            out->isNumber = true;
            return {};
        }
        case Kind::Button: {
            // A number is taken as the button's id as it stands, and a name is turned into its id,
            // so Answer deals with ids alone. In quotes neither is accepted.
            if (auto n = NumberOf(plain); n && !quoted) {
                out->number = long(*n);
            } else if (auto b = Buttons().find(Lower(plain)); b != Buttons().end() && !quoted) {
                out->number = long(b->second);
            } else {
                return "no button " + Latin1ToUtf8(plain) + " (ok, cancel, yes, no, ... or an id)";
            }
            out->isNumber = true;
            return {};
        }
        case Kind::Item: {
            if (!quoted) {
                auto n = SignedOf(plain);
                if (!n || *n < 0) return "an item is its index from 0 or its text in quotes";
                out->number = *n;
                out->isNumber = true;
                return {};
            }
            out->text = plain;
            out->pattern = PatternOf(w);
            return {};
        }
        case Kind::Drive: {
            std::string d = plain;
            // The colon is dropped only from a word of two characters, so e: becomes E, while a
            // bare colon or a path such as E:\X fails the test below.
            if (d.size() == 2 && d[1] == ':') d.pop_back();
            if (d.size() != 1 || !std::isalpha(static_cast<unsigned char>(d[0])))
                return "\"" + Latin1ToUtf8(plain) + "\" is no drive letter";
            out->text = std::string(1, char(std::toupper(static_cast<unsigned char>(d[0]))));
            return {};
        }
        case Kind::Word:
            // A slash would split the name where the alias is used, and the $ is added at the use,
            // not here: let dlg ... is later written $dlg.
            if (quoted || plain.empty() || plain.find('/') != std::string::npos || plain[0] == '$')
                return "an alias is a plain word";
            out->text = plain;
            return {};
    }
    return "?";
}

}  // namespace

ScriptPtr Parse(std::string_view text, std::string* error) {
    auto script = ScriptPtr(new Script);
    Aliases aliases;
    int lineNo = 0;
    size_t at = 0;
    // The bound includes text.size(), so a last line without a line feed is still read, and an
    // empty text is one empty line. After the last line, at is text.size() + 1 and the loop ends.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // Each error ends the parse at once with a null pointer; the steps read so far are freed
        // with script. error may be nullptr when the caller wants no message.
        auto fail = [&](const std::string& what) {
            if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
            return ScriptPtr();
        };
        std::string line = Utf8ToLatin1(raw);
        size_t first = line.find_first_not_of(" \t");
        // A # starts a comment only as the first character that is not blank. Further along the
        // line it is an ordinary character of a word.
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        std::vector<Word> words;
        if (std::string e = SplitWords(line, &words); !e.empty()) return fail(e);
        // The line has at least one character that is not blank, so there is a first word.
        std::string verbName = Plain(words[0]);
        const Verb* verb = nullptr;
        for (const Verb& v : Verbs())
            if (verbName == v.name) verb = &v;
        if (!verb) return fail("no verb " + Latin1ToUtf8(verbName));
        size_t given = words.size() - 1;
        // For click this gives most = 3 and least = 3 - 2 = 1. Where nothing is optional the two
        // are equal and the message names a single number.
        size_t most = verb->args.size(), least = most - verb->optional;
        if (given < least || given > most) {
            std::string want =
                least == most ? std::to_string(most) : std::to_string(least) + " to " + std::to_string(most);
            return fail(verbName + " takes " + want + " arguments, not " + std::to_string(given));
        }
        // click takes a point or none.
        if (verbName == "click" && given == 2) return fail("click takes a window, or a window and a point");
        Step step;
        step.line = lineNo;
        // Taken from the raw line and not from the converted one, so messages show the UTF-8 the
        // script was written in, without its indent.
        step.source = std::string(raw.substr(raw.find_first_not_of(" \t")));
        step.verb = verb;
        for (size_t i = 0; i < given; ++i) {
            Arg arg;
            // The first word is the verb, hence i + 1. Names are resolved with the aliases known
            // up to this line, so a let has to stand above the lines that use it.
            if (std::string e = ParseArg(verb->args[i], words[i + 1], aliases, &arg); !e.empty())
                return fail(verbName + ": " + e);
            step.args.push_back(std::move(arg));
        }
        if (verb->runsAtParse) {
            // A second let of the same word replaces the first for the lines below it. As aliases
            // are settled during parsing, nothing is left to do in the run and no step is added.
            aliases[step.args[0].text] = step.args[1].name;
            aliases[step.args[0].text].source = "$" + step.args[0].text;
            continue;
        }
        script->steps.push_back(std::move(step));
    }
    return script;
}

std::string Run(const Script& script, const RunOptions& options) {
    // Nothing carries over from an earlier run of the same script: the runner, and with it the
    // time limit, is new each time.
    Runner r(options);
    for (const Step& s : script.steps) {
        // Asked between steps as well as in Wait, because a step that does not wait would
        // otherwise still run after the program has ended.
        if (options.stop && options.stop->load())
            return "line " + std::to_string(s.line) + ": " + s.source +
                   ": the program ended before this step";
        std::string e = r.RunStep(s);
        if (!e.empty()) return "line " + std::to_string(s.line) + ": " + s.source + ": " + e;
    }
    return {};
}

}  // namespace os2::pm::script
