// Reading a script: its words, patterns, window names and the arguments
// of each verb.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kernel/paths.h"
#include "os2/pmwin.h"
#include "pm/testing/script_impl.h"

namespace os2::pm::script {
namespace {

using os2::kernel::Latin1ToUtf8;
using os2::kernel::Utf8ToLatin1;

// --- words ------------------------------------------------------------------

// One character of a word, with what the script said of it: inside
// quotes, or escaped with a backslash (an escaped * or ? is no wildcard).
// Each quoted part leaves a marker that holds no character, so that ""
// is a word (the empty text) and a quoted part is known as one.
struct Char {
    char c;
    // Keeps a '/' from splitting a window name and marks a part of a name as text rather than an
    // id or keyword.
    bool quoted;
    // Set for \n and \t as well; PatternOf reads it to tell a literal * or ? from a wildcard.
    bool escaped;
    // A marker has c at '\0' and quoted at true, so AnyQuoted is true even for "". Code that
    // collects characters has to skip markers, as Plain and PatternOf do.
    bool marker = false;
};
using Word = std::vector<Char>;

std::string Plain(const Word& w) {
    // The result no longer tells "" from nothing or "5" from 5, so callers that care ask AnyQuoted
    // as well.
    std::string s;
    for (const Char& c : w)
        if (!c.marker) s.push_back(c.c);
    return s;
}

// The word as the script wrote it (for messages), quotes and escapes
// included.
std::string SourceOf(const Word& w) {
    std::string s;
    bool inQuote = false;
    for (const Char& c : w) {
        // Markers show only where a quoted part opens. Its end is inferred from the next marker,
        // the first unquoted character or the end of the word: a"b c"d closes its quote on
        // reaching d, and "a""b" closes the first part at the second marker.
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
        if (c.c == '\n') {
            s += "\\n";
        } else if (c.c == '\t') {
            s += "\\t";
        } else {
            // A * or ? gets its backslash back only if it was escaped, so a message still shows
            // whether it was a wildcard. Outside quotes a backslash is an ordinary character and
            // is not doubled.
            if (c.quoted && (c.c == '"' || c.c == '\\' || (c.escaped && (c.c == '*' || c.c == '?'))))
                s += '\\';
            s += c.c;
        }
    }
    if (inQuote) s += '"';
    return Latin1ToUtf8(s);
}

bool AnyQuoted(const Word& w) {
    return std::any_of(w.begin(), w.end(), [](const Char& c) { return c.quoted; });
}

// Splits a line (already in the process code page) into words. "" with
// the words in *out, else what is wrong.
std::string SplitWords(std::string_view line, std::vector<Word>* out) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Blanks at the end of the line must not produce an empty word.
        if (i >= line.size()) break;
        Word w;
        // Only a blank outside quotes ends a word, so quoted and bare parts run together: "My
        // App"/101 is one word, made of a marker, six quoted characters and four bare ones.
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] != '"') {
                w.push_back({line[i++], false, false});
                continue;
            }
            ++i;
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
                // Without this check the read of the escaped character would run past the end of
                // the line.
                if (i >= line.size()) return "a backslash ends the line";
                char e = line[i++];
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
                    default:
                        return std::string("unknown escape \\") + e;
                }
            }
            // The input is a single line, so a quoted text cannot go on into the next one.
            if (!closed) return "a quoted text is not closed";
        }
        out->push_back(std::move(w));
    }
    return {};
}

Pattern PatternOf(const Word& w) {
    Pattern p;
    for (const Char& c : w) {
        if (c.marker) continue;
        // chars and wild grow together, one entry each per character; Glob reads both with the
        // same index.
        p.chars.push_back(c.c);
        p.wild.push_back(!c.escaped && (c.c == '*' || c.c == '?'));
        if (c.c == '~') p.tilde = true;
    }
    p.source = SourceOf(w);
    // A bare word gets quotes here, so that messages show a pattern in quotes either way.
    if (!AnyQuoted(w)) p.source = "\"" + p.source + "\"";
    return p;
}

bool Glob(const Pattern& p, size_t pi, std::string_view s, size_t si) {
    while (pi < p.chars.size()) {
        if (p.wild[pi] && p.chars[pi] == '*') {
            // The star tries each length from nothing up to the whole rest, hence <=. For a*c on
            // "abcc" it fails taking nothing, then taking "b" leaves a 'c' over, and taking "bc"
            // matches.
            for (size_t k = si; k <= s.size(); ++k)
                if (Glob(p, pi + 1, s, k)) return true;
            return false;
        }
        if (si >= s.size()) return false;
        if (!(p.wild[pi] && p.chars[pi] == '?') && p.chars[pi] != s[si]) return false;
        ++pi;
        ++si;
    }
    // The pattern must cover the whole text: OK does not match "OK!", but OK* does.
    return si == s.size();
}

}  // namespace

bool Matches(const Pattern& p, std::string_view text) {
    // With a ~ in the pattern the text is compared as it stands; otherwise each ~ is dropped from
    // the text first, so File matches "~File". Case counts both ways.
    if (p.tilde) return Glob(p, 0, text, 0);
    std::string plain;
    for (char c : text)
        if (c != '~') plain.push_back(c);
    return Glob(p, 0, plain, 0);
}

namespace {

// --- window names ---------------------------------------------------------

std::optional<ULONG> NumberOf(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal: "0x10" is 16 and "010"
    // is 8.
    unsigned long v = std::strtoul(s.c_str(), &end, 0);
    // strtoul would accept "-1" and wrap it to a huge value, hence the test for signs. The upper
    // limit matters where unsigned long is wider than 32 bits.
    if (errno != 0 || *end != '\0' || s[0] == '-' || s[0] == '+' || v > 0xFFFFFFFFul) return std::nullopt;
    return ULONG(v);
}

std::optional<long> SignedOf(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would be
    // taken for a new one.
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return v;
}

// A number of seconds in milliseconds: a whole number as SignedOf takes
// it, or a decimal fraction ("0.2", "1.25"), to the millisecond; nullopt
// for what is neither, or too long to count in milliseconds.
std::optional<long> MillisecondsOf(const std::string& s) {
    size_t dot = s.find('.');
    if (dot == std::string::npos) {
        auto n = SignedOf(s);
        if (!n || *n > std::numeric_limits<long>::max() / 1000) return std::nullopt;
        // A negative count goes back unscaled, which cannot overflow; ParseArg only needs to see
        // that it is below 1.
        return *n < 0 ? *n : *n * 1000;
    }
    std::string whole = s.substr(0, dot), fraction = s.substr(dot + 1);
    // Both sides of the dot need digits and nothing else, so ".5", "5." and "-0.5" are all
    // refused.
    auto digits = [](const std::string& d) {
        return !d.empty() && std::all_of(d.begin(), d.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    if (!digits(whole) || !digits(fraction)) return std::nullopt;
    errno = 0;
    long seconds = std::strtol(whole.c_str(), nullptr, 10);
    // The extra 1 leaves room for the up to 999 milliseconds added below.
    if (errno != 0 || seconds > std::numeric_limits<long>::max() / 1000 - 1) return std::nullopt;
    long ms = 0;
    // Takes exactly three digits, filling up with zeros and dropping the rest: "0.2" gives 2, 20,
    // 200, and "1.2567" gives 256, so 1256 in all.
    for (size_t i = 0; i < 3; ++i) ms = ms * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    return seconds * 1000 + ms;
}

const std::map<std::string, ULONG>& FrameIds() {
    // The map is allocated once and never freed, so no destructor runs for it at exit. Unlike keys
    // and buttons, these names are looked up without lowering their case.
    static const auto& ids = *new std::map<std::string, ULONG>{{"client", FID_CLIENT},
                                                               {"menu", FID_MENU},
                                                               {"titlebar", FID_TITLEBAR},
                                                               {"sysmenu", FID_SYSMENU},
                                                               {"minmax", FID_MINMAX}};
    return ids;
}

using Aliases = std::map<std::string, Name>;

std::string ParseName(const Word& w, const Aliases& aliases, Name* out) {
    out->source = SourceOf(w);
    // Split at the slashes outside quotes; an empty part marks "//".
    std::vector<Word> parts(1);
    // A marker goes into its part like a character, so "" between slashes is a part with an empty
    // text and not the empty part that stands for "//".
    for (const Char& c : w) {
        if (c.c == '/' && !c.quoted)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    // A leading "//" searches every window; "a//b" any window below a.
    size_t i = 0;
    bool anyDepth = false;
    // "/5" splits into two parts and is refused; "//5" splits into two empty parts and "5", so the
    // loop starts at index 2 with anyDepth set.
    if (parts.size() > 1 && parts[0].empty()) {
        if (parts.size() < 3 || !parts[1].empty())
            return "a name starts with one slash (\"//\" searches all)";
        anyDepth = true;
        i = 2;
    }
    for (; i < parts.size(); ++i) {
        const Word& part = parts[i];
        // In a//b the empty middle part makes no segment of its own; it sets anyDepth for b, which
        // takes it over and clears it.
        if (part.empty()) {
            if (anyDepth) return "three slashes in a row";
            if (i + 1 == parts.size()) return "a name ends with a slash";
            anyDepth = true;
            continue;
        }
        Segment s;
        s.anyDepth = anyDepth;
        anyDepth = false;
        std::string plain = Plain(part);
        // Quotes are tested first, so "popup" or "101" in quotes is a window text and not a
        // keyword or an id. One quoted stretch makes the whole part a text.
        if (AnyQuoted(part)) {
            s.kind = Segment::Kind::Text;
            s.text = PatternOf(part);
        } else if (plain[0] == '$') {
            auto a = aliases.find(plain.substr(1));
            if (a == aliases.end()) return "no alias " + plain + " (let it first)";
            // The alias's segments replace the list below, which would lose segments already
            // gathered or a "//" before it.
            if (!out->segments.empty() || s.anyDepth) return "an alias stands only at the start of a name";
            // This is a copy, so a later let of the same alias leaves names already read
            // unchanged. Parts after the alias are appended to it: $main/101 is main's segments
            // and then id 101.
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
    // The cast matters for Latin-1 letters above 0x7F: where char is signed they are negative, and
    // std::tolower is undefined for those.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ParseArg(Kind kind, const Word& w, const Aliases& aliases, Arg* out) {
    // Fills only the members of *out that belong to the kind and returns "", or returns what is
    // wrong.
    std::string plain = Plain(w);
    bool quoted = AnyQuoted(w);
    switch (kind) {
        case Kind::Name:
            return ParseName(w, aliases, &out->name);
        case Kind::Text:
            out->text = plain;
            // Both forms are kept: the plain text and the pattern with its wildcards.
            out->pattern = PatternOf(w);
            return {};
        case Kind::File:
            // The line was turned into Latin-1 before it was split; a Linux path needs UTF-8
            // again.
            out->text = Latin1ToUtf8(plain);
            if (out->text.empty()) return "an empty file name";
            return {};
        case Kind::Number: {
            auto n = quoted ? std::nullopt : SignedOf(plain);
            if (!n) return "\"" + Latin1ToUtf8(plain) + "\" is no number";
            out->number = *n;
            out->isNumber = true;
            return {};
        }
        case Kind::Seconds: {
            auto ms = quoted ? std::nullopt : MillisecondsOf(plain);
            if (!ms) return "\"" + Latin1ToUtf8(plain) + "\" is no number";
            // Catches zero, negative counts and fractions that were cut to nothing, such as
            // 0.0004.
            if (*ms < 1) return "a bound of less than a millisecond";
            out->bound = std::chrono::milliseconds(*ms);
            return {};
        }
        case Kind::Key: {
            if (quoted) {
                // One byte is one character here, since the text is Latin-1 by now. isNumber stays
                // false, which tells a character from a named key.
                if (plain.size() != 1) return "a key in quotes is one character";
                out->text = plain;
                return {};
            }
            auto k = Keys().find(Lower(plain));
            if (k == Keys().end()) return "no key " + Latin1ToUtf8(plain);
            out->number = k->second;
            out->isNumber = true;
            return {};
        }
        case Kind::Button: {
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
            // A bare 3 is the index and "3" in quotes is the item with that text. ActOnItem tells
            // them apart by isNumber and relies on the index not being negative.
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
            if (d.size() == 2 && d[1] == ':') d.pop_back();
            if (d.size() != 1 || !std::isalpha(static_cast<unsigned char>(d[0])))
                return "\"" + Latin1ToUtf8(plain) + "\" is no drive letter";
            // The drive verbs read text[0] without a check; this leaves exactly one upper-case
            // letter there, "E" for e as well as for e:.
            out->text = std::string(1, char(std::toupper(static_cast<unsigned char>(d[0]))));
            return {};
        }
        case Kind::Word:
            // ParseName splits at slashes and takes a leading $ off, so an alias with a slash in
            // it could never be found again.
            if (quoted || plain.empty() || plain.find('/') != std::string::npos || plain[0] == '$')
                return "an alias is a plain word";
            out->text = plain;
            return {};
    }
    // Each kind returns inside the switch; this line only gives the function an end.
    return "?";
}

}  // namespace

void ScriptDeleter::operator()(Script* s) const {
    delete s;
}

size_t StepCount(const Script& script) {
    // let lines are not among the steps, as Parse uses them up itself.
    return script.steps.size();
}

ScriptPtr Parse(std::string_view text, std::string* error) {
    // Reads line by line and stops at the first error, returning null with the message in *error;
    // a script is returned only when all its lines were good.
    auto script = ScriptPtr(new Script);
    Aliases aliases;
    int lineNo = 0;
    size_t at = 0;
    // at ends one past the size, which stops the loop. A text that ends in a newline gives one
    // more, empty line, which is skipped, and an empty text gives a script without steps.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        auto fail = [&](const std::string& what) {
            if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
            return ScriptPtr();
        };
        std::string line = Utf8ToLatin1(raw);
        // # starts a comment only as the first character after blanks; further on it belongs to a
        // word.
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        std::vector<Word> words;
        if (std::string e = SplitWords(line, &words); !e.empty()) return fail(e);
        std::string verbName = Plain(words[0]);
        // The step keeps this pointer into the table that Verbs() returns, so the table must stay
        // in place for as long as scripts are in use.
        const Verb* verb = nullptr;
        for (const Verb& v : Verbs())
            if (verbName == v.name) verb = &v;
        if (!verb) return fail("no verb " + Latin1ToUtf8(verbName));
        size_t given = words.size() - 1;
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
        // Taken from raw, not from line, as the step's source is kept in UTF-8. raw holds more
        // than blanks here, so the search finds a start.
        step.source = std::string(raw.substr(raw.find_first_not_of(" \t")));
        step.verb = verb;
        // words[0] is the verb, so argument i is word i + 1. Aliases are those set by the lines
        // above, so a let must come before its use.
        for (size_t i = 0; i < given; ++i) {
            Arg arg;
            if (std::string e = ParseArg(verb->args[i], words[i + 1], aliases, &arg); !e.empty())
                return fail(verbName + ": " + e);
            step.args.push_back(std::move(arg));
        }
        if (verb->runsAtParse) {
            // The arguments are already parsed, so a let may build on the alias it replaces: let a
            // $a/5 extends the old a.
            aliases[step.args[0].text] = step.args[1].name;
            aliases[step.args[0].text].source = "$" + step.args[0].text;
            continue;
        }
        script->steps.push_back(std::move(step));
    }
    return script;
}

}  // namespace os2::pm::script
