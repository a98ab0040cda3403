// Waiting and checking: each wait-... waits until what it says of a window
// holds, each check-... looks once; the dumps of the window tree.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pm/testing/script_runner.h"

namespace os2::pm::script {
namespace {

using Cond = std::function<bool(std::string* why)>;

// Writes a file under another name first, so that a test that waits
// for it reads all of it.
std::string WriteWhole(const std::string& path, const std::string& text) {
    // The temporary name lies in the same directory ("1.txt" is written as "1.txt.part"), so the
    // rename stays within one file system and puts the whole file in place in one step.
    std::string tmp = path + ".part";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        // Brings buffered text out now, so a write error shows in the test below. The block then
        // closes the file before it is renamed.
        f.flush();
        if (!f) return "cannot write " + tmp;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) return "cannot write " + path + ": " + ec.message();
    return {};
}

Cond Shown(const Name& n) {
    // The condition refers to n and does not copy it. That holds because Wait and Check use it
    // while the step's arguments are still alive; it must not be stored beyond that.
    return [&n](std::string* why) { return Resolve(View::Take(), n, why) != nullptr; };
}

Cond Gone(const Name& n) {
    return [&n](std::string* why) {
        // Failing to resolve is the success here, so no reason is asked for.
        if (!Resolve(View::Take(), n, nullptr)) return true;
        *why = n.source + " is still shown";
        return false;
    };
}

// A condition on the window a name resolves to, read afresh each time;
// a name that resolves to nothing says so itself.
template <class Test>
Cond OnWindow(const Name& n, Test test) {
    // test is copied, as the callers pass a temporary lambda, while n is a reference to the step's
    // argument.
    return [&n, test](std::string* why) {
        View v = View::Take();
        const WindowInfo* w = Resolve(v, n, why);
        return w != nullptr && test(*w, why);
    };
}

Cond TextIs(const Name& n, const Pattern& p) {
    return OnWindow(n, [&n, &p](const WindowInfo& w, std::string* why) {
        if (Matches(p, w.text)) return true;
        *why = n.source + " shows " + Quote(w.text) + ", not " + p.source;
        return false;
    });
}

Cond PosIs(const std::vector<Arg>& a) {
    return OnWindow(a[0].name, [&a](const WindowInfo& w, std::string* why) {
        // Position and size are compared within one snapshot, in the order x, y, cx, cy. A
        // mismatch reads like "lies at 10,20 300x200".
        if (w.x == a[1].number && w.y == a[2].number && w.cx == a[3].number && w.cy == a[4].number)
            return true;
        *why = a[0].name.source + " lies at " + std::to_string(w.x) + "," + std::to_string(w.y) + " " +
               std::to_string(w.cx) + "x" + std::to_string(w.cy);
        return false;
    });
}

Cond StateIs(const Name& n, const Pattern& p) {
    return OnWindow(n, [&n, &p](const WindowInfo& w, std::string* why) {
        if (Matches(p, w.state)) return true;
        *why = "the state of " + n.source + " is " + Quote(w.state) + ", not " + p.source;
        return false;
    });
}

Cond ItemCount(const Name& n, long count) {
    return OnWindow(n, [&n, count](const WindowInfo& w, std::string* why) {
        auto items = ItemsOf(w.control);
        // A window without items differs from one with an empty list: a count of 0 holds for the
        // empty list but not for a control that has no items at all.
        if (!items) {
            *why = n.source + " holds no items";
            return false;
        }
        if (long(items->size()) == count) return true;
        *why = n.source + " holds " + std::to_string(items->size()) + " items, not " + std::to_string(count);
        return false;
    });
}

Cond ItemIs(const Name& n, long index, const Pattern& p) {
    return OnWindow(n, [&n, index, &p](const WindowInfo& w, std::string* why) {
        auto items = ItemsOf(w.control);
        if (!items) {
            *why = n.source + " holds no items";
            return false;
        }
        // Indexes start at 0: with 3 items, 2 is the last and 3 gives "holds 3 items, none at 3".
        // The negative test must come before the cast, which would turn -1 into a huge number.
        if (index < 0 || size_t(index) >= items->size()) {
            *why = n.source + " holds " + std::to_string(items->size()) + " items, none at " +
                   std::to_string(index);
            return false;
        }
        if (Matches(p, (*items)[size_t(index)])) return true;
        *why = "item " + std::to_string(index) + " of " + n.source + " is " + Quote((*items)[size_t(index)]) +
               ", not " + p.source;
        return false;
    });
}

}  // namespace

// Looks once and does not retry. An empty string means success, as for every step, so the prefix
// also keeps a failure without a reason from passing as one.
std::string Runner::Check(const Cond& cond) {
    std::string why;
    return cond(&why) ? std::string() : "the check failed: " + why;
}

// --- waiting and checking
std::string Runner::WaitShown(const std::vector<Arg>& a) {
    // The wait and the check of a pair share one condition and differ just in how often it is
    // looked at, so a change to the condition alters both verbs.
    return Wait(Shown(a[0].name));
}

std::string Runner::CheckShown(const std::vector<Arg>& a) {
    return Check(Shown(a[0].name));
}

std::string Runner::WaitGone(const std::vector<Arg>& a) {
    return Wait(Gone(a[0].name));
}

std::string Runner::CheckGone(const std::vector<Arg>& a) {
    return Check(Gone(a[0].name));
}

std::string Runner::WaitText(const std::vector<Arg>& a) {
    return Wait(TextIs(a[0].name, a[1].pattern));
}

std::string Runner::CheckText(const std::vector<Arg>& a) {
    return Check(TextIs(a[0].name, a[1].pattern));
}

std::string Runner::WaitState(const std::vector<Arg>& a) {
    return Wait(StateIs(a[0].name, a[1].pattern));
}

std::string Runner::CheckState(const std::vector<Arg>& a) {
    return Check(StateIs(a[0].name, a[1].pattern));
}

std::string Runner::WaitItems(const std::vector<Arg>& a) {
    return Wait(ItemCount(a[0].name, a[1].number));
}

std::string Runner::CheckItems(const std::vector<Arg>& a) {
    return Check(ItemCount(a[0].name, a[1].number));
}

std::string Runner::WaitItem(const std::vector<Arg>& a) {
    return Wait(ItemIs(a[0].name, a[1].number, a[2].pattern));
}

std::string Runner::CheckItem(const std::vector<Arg>& a) {
    return Check(ItemIs(a[0].name, a[1].number, a[2].pattern));
}

std::string Runner::WaitPos(const std::vector<Arg>& a) {
    return Wait(PosIs(a));
}

std::string Runner::CheckPos(const std::vector<Arg>& a) {
    return Check(PosIs(a));
}

std::string Runner::Dump(const std::vector<Arg>& a) {
    // Without a second argument the whole desktop is dumped at once; with one, the step first
    // waits for that window to be shown.
    HWND root = HWND_DESKTOP;
    if (a.size() > 1) {
        std::string r = Wait([&](std::string* why) {
            View v = View::Take();
            const WindowInfo* w = Resolve(v, a[1].name, why);
            // The handle is copied out because w ends with this view. The dump below takes a new
            // view, so it can show a later state than the one that ended the wait.
            if (w) root = w->hwnd;
            return w != nullptr;
        });
        if (!r.empty()) return r;
    }
    return WriteWhole(a[0].text, DumpTree(View::Take(), root));
}

// Answers a test that looks at the program from outside (through a
// desktop) until it says it is through: each DIR/N.ask that appears
// (N = 1, 2, ...) is answered with the whole window tree in DIR/N.txt;
// DIR/end ends the step.
std::string Runner::ServeDumps(const std::vector<Arg>& a) {
    const std::filesystem::path dir = a[0].text;
    int next = 1;
    std::string failed;
    // The whole exchange is one wait, so the step's limit covers all the answers together and not
    // each one.
    std::string r = Wait([&](std::string* why) {
        std::error_code ec;
        // Answers all requests that are ready in this look, strictly by number: a 3.ask stays
        // unanswered until 2.ask has appeared. With ec, a failed lookup reads as "not there" and
        // does not throw.
        while (failed.empty() && std::filesystem::exists(dir / (std::to_string(next) + ".ask"), ec)) {
            failed = WriteWhole((dir / (std::to_string(next) + ".txt")).string(),
                                DumpTree(View::Take(), HWND_DESKTOP));
            ++next;
        }
        // A failed write returns true to end the wait at once; the error then comes back through
        // failed. The end file is looked at after the loop, so requests already there are answered
        // first.
        if (!failed.empty() || std::filesystem::exists(dir / "end", ec)) return true;
        *why = std::to_string(next - 1) + " answered, no " + (dir / "end").string();
        return false;
    });
    // failed goes first because the wait itself counts as done after a write error, and r would
    // hide it.
    return failed.empty() ? r : failed;
}

}  // namespace os2::pm::script
