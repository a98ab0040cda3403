// Acting on a window as the user would: clicks, typing, keys, menus, a
// message box's buttons, a frame's system menu and border, the pointer,
// a spin button's arrows.
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "os2/pmmenu.h"
#include "pm/testing/pmtest.h"
#include "pm/testing/script_runner.h"

namespace os2::pm::script {
namespace {

// The id of the first item, in this menu or its submenus, whose text
// matches.
bool MenuItemByText(HWND menu, const Pattern& p, int depth, USHORT* id) {
    // Looks through all items of this menu before going into a submenu, so a match on this level
    // wins over a deeper one even if the submenu stands first. The search starts at depth 0 and
    // gives up below depth 8. *id is written only on a match.
    auto m = pmtest::Control<MenuSnapshot>(menu);
    if (!m || depth > 8) return false;
    // Separators and the titles of submenus are passed over, since neither is an item that can be
    // chosen.
    for (const MenuItemSnapshot& i : m->items)
        if (!(i.style & (MIS_SUBMENU | MIS_SEPARATOR)) && Matches(p, i.text)) {
            *id = i.id;
            return true;
        }
    for (const MenuItemSnapshot& i : m->items)
        if (i.submenu && MenuItemByText(i.submenu, p, depth + 1, id)) return true;
    return false;
}

}  // namespace

std::string Runner::ActWith(const std::vector<Arg>& a, bool (*call)(HWND)) {
    // A refusal leaves the reason empty, so Act fills in its general message.
    return Act(a[0].name, [call](const WindowInfo& w, std::string*) { return call(w.hwnd); });
}

std::string Runner::Act(const Name& n, const std::function<bool(const WindowInfo&, std::string*)>& act) {
    // The look and the action are both inside the wait, so a window that is missing, disabled or
    // refusing now can still be acted on at a later look. act may thus run several times and must
    // return true once its input was taken, or the input is repeated.
    return Wait([&](std::string* why) {
        // v stays in a local because w points to a window in it.
        View v = View::Take();
        const WindowInfo* w = Resolve(v, n, why);
        if (!w) return false;
        if (!w->reachable) {
            *why = n.source + " is shown but disabled (a modal window is up?)";
            return false;
        }
        if (act(*w, why)) return true;
        // A reason given by the action is more exact than this one and is kept.
        if (why->empty()) *why = n.source + " did not take the action";
        return false;
    });
}

// --- acting
std::string Runner::Click(const std::vector<Arg>& a) {
    // Three arguments are a window and a point in it; otherwise the window itself is clicked as a
    // button.
    if (a.size() == 3) {
        return Act(a[0].name, [&](const WindowInfo& w, std::string*) {
            return pmtest::ClickAt(w.hwnd, LONG(a[1].number), LONG(a[2].number));
        });
    }
    return ActWith(a, pmtest::Click);
}

// Two clicks queued at once; the first must be taken, the second goes
// where the windows let it when the program takes it.
std::string Runner::ClickTwice(const std::vector<Arg>& a) {
    // One click taken out of two is enough; the pair is tried again only when the count is 0.
    return Act(a[0].name, [](const WindowInfo& w, std::string*) { return pmtest::ClickTwice(w.hwnd) > 0; });
}

std::string Runner::Type(const std::vector<Arg>& a) {
    return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
        if (pmtest::Type(w.hwnd, a[1].text)) return true;
        *why = "the window takes no typed text (read-only, or no field)";
        return false;
    });
}

std::string Runner::Key(const std::vector<Arg>& a) {
    return Act(a[0].name, [&](const WindowInfo& w, std::string*) {
        // A number is sent as a virtual key. Of a text just the first character is sent.
        return a[1].isNumber ? pmtest::PressKey(w.hwnd, USHORT(a[1].number))
                             : pmtest::PressChar(w.hwnd, a[1].text[0]);
    });
}

std::string Runner::Menu(const std::vector<Arg>& a) {
    return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
        if (!std::holds_alternative<MenuSnapshot>(w.control)) {
            *why = "the window is no menu";
            return false;
        }
        // A number goes to the menu as it stands, and the menu decides whether it has such an
        // item. A pattern is first turned into an id, searched afresh at each attempt, so an item
        // that is added during the wait is still found.
        USHORT id = 0;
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

std::string Runner::Answer(const std::vector<Arg>& a) {
    return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
        // Works on any window with a child of this id, not just message boxes, because it does not
        // go through AnswerMessageBox.
        HWND button = WinWindowFromID(w.hwnd, ULONG(a[1].number));
        if (button && pmtest::Click(button)) return true;
        *why = "the window has no button " + std::to_string(a[1].number) + " that can be pressed";
        return false;
    });
}

std::string Runner::Close(const std::vector<Arg>& a) {
    return ActWith(a, pmtest::Close);
}

std::string Runner::Resize(const std::vector<Arg>& a) {
    return Act(a[0].name, [&](const WindowInfo& w, std::string*) {
        return pmtest::ResizeFrame(w.hwnd, LONG(a[1].number), LONG(a[2].number));
    });
}

std::string Runner::Move(const std::vector<Arg>& a) {
    return Act(a[0].name, [&](const WindowInfo& w, std::string*) {
        return pmtest::MoveFrame(w.hwnd, LONG(a[1].number), LONG(a[2].number));
    });
}

std::string Runner::Minimize(const std::vector<Arg>& a) {
    return ActWith(a, pmtest::MinimizeFrame);
}

std::string Runner::Maximize(const std::vector<Arg>& a) {
    return ActWith(a, pmtest::MaximizeFrame);
}

std::string Runner::Restore(const std::vector<Arg>& a) {
    return ActWith(a, pmtest::RestoreFrame);
}

std::string Runner::Pointer(const std::vector<Arg>& a) {
    // No window is named here, so both arguments are numbers, nothing is waited for and the step
    // cannot fail.
    pmtest::SetPointer(LONG(a[0].number), LONG(a[1].number));
    return {};
}

std::string Runner::SpinUp(const std::vector<Arg>& a) {
    return ActWith(a, pmtest::SpinUp);
}

std::string Runner::SpinDown(const std::vector<Arg>& a) {
    return ActWith(a, pmtest::SpinDown);
}

}  // namespace os2::pm::script
