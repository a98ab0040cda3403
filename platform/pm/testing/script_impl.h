// What the files of the scripted driver share: a parsed script (its
// steps, their arguments and the window names in them), the windows as one
// snapshot with the search for a name, and what controls hold.
// script_parse.cpp reads scripts, script_windows.cpp finds and dumps
// windows, script_run.cpp carries the steps out (the verbs' own steps are
// the Runner's, script_runner.h).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pm/pmstate.h"
#include "pm/testing/script.h"

namespace os2::pm::script {

// --- patterns ---------------------------------------------------------------

// A text to compare with a window's: * and ? are wildcards unless
// escaped. A pattern without a ~ ignores the ~ of mnemonics in the text.
struct Pattern {
    std::string chars;
    std::vector<bool> wild;
    bool tilde = false;
    std::string source;  // as the script wrote it (UTF-8), for messages
};

bool Matches(const Pattern& p, std::string_view text);

// --- window names ---------------------------------------------------------

struct Segment {
    enum class Kind { Id, Text, Popup, MessageBox } kind = Kind::Id;
    ULONG id = 0;
    Pattern text;
    bool anyDepth = false;  // after "//": anywhere below, not only a child
};

struct Name {
    std::vector<Segment> segments;
    std::string source;  // as written, for messages
};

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
    Seconds,  // a number of seconds, a fraction too (0.2), at least a millisecond
};

struct Arg {
    Name name;
    Pattern pattern;
    std::string text;  // process code page (a file: UTF-8)
    long number = 0;
    bool isNumber = false;
    std::chrono::milliseconds bound{0};  // Seconds
};

class Runner;  // script_runner.h
using Handler = std::string (Runner::*)(const std::vector<Arg>&);

struct Verb {
    const char* name;
    std::vector<Kind> args;
    size_t optional;  // how many of the last args may be left out
    Handler handler;
    bool runsAtParse = false;  // let: only shapes the names that follow
};

const std::vector<Verb>& Verbs();

struct Step {
    int line = 0;
    std::string source;  // the line as written (UTF-8)
    const Verb* verb = nullptr;
    std::vector<Arg> args;
};

struct Script {
    std::vector<Step> steps;
};

// --- windows ----------------------------------------------------------------

struct View {
    std::vector<WindowInfo> all;
    std::map<HWND, std::vector<size_t>> kids;

    static View Take() {
        View v;
        v.all = os2::pm::SnapshotWindows();
        for (size_t i = 0; i < v.all.size(); ++i) v.kids[v.all[i].parent].push_back(i);
        return v;
    }
    const std::vector<size_t>& KidsOf(HWND h) const {
        static const std::vector<size_t> none;
        auto k = kids.find(h);
        return k == kids.end() ? none : k->second;
    }
    void Below(HWND h, std::vector<size_t>* out) const {
        for (size_t k : KidsOf(h)) {
            out->push_back(k);
            Below(all[k].hwnd, out);
        }
    }
};

// The first window shown that the name names (depth first, in z-order), or
// nullptr with *why set (when given) to what was found of it.
const WindowInfo* Resolve(const View& v, const Name& n, std::string* why);
// The items of a list, combo box, container (its records), menu, notebook
// (its pages' tabs), toolbar (its tool tips), file dialog or directory
// chooser (its entries) or drag (its files); nullopt for a window that
// holds none.
std::optional<std::vector<std::string>> ItemsOf(const ControlSnapshot& c);
// A text of the process code page in quotes, as UTF-8.
std::string Quote(const std::string& latin1);
// Every window below root (root's own line first unless it is the
// desktop), as the window-tree dump has them, each control followed by
// what it holds.
std::string DumpTree(const View& v, HWND root);

}  // namespace os2::pm::script
