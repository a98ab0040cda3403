// Carrying a script's steps out: each verb through the test driver, the
// waits within the step's bound.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "cdrom/cdrom_control.h"
#include "kernel/paths.h"
#include "os2/pmmenu.h"
#include "pm/testing/pmtest.h"
#include "pm/testing/script_impl.h"

namespace os2::pm::script {

using Clock = std::chrono::steady_clock;
using os2::kernel::Latin1ToUtf8;
using os2::kernel::Utf8ToLatin1;

class Runner {
  public:
    explicit Runner(const RunOptions& o) : o_(o) {}

    std::string RunStep(const Step& s) { return (this->*(s.verb->handler))(s.args); }

    // --- flow
    std::string Timeout(const std::vector<Arg>& a) {
        limit_ = std::chrono::seconds(a[0].number);
        return {};
    }
    std::string Let(const std::vector<Arg>&) { return {}; }
    std::string Exit(const std::vector<Arg>& a) {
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
            std::error_code ec;
            if (std::filesystem::exists(path, ec)) return true;
            *why = "no file " + path;
            return false;
        });
    }

    // --- waiting and checking
    std::string WaitShown(const std::vector<Arg>& a) { return Wait(Shown(a[0].name)); }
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
    std::string WaitPos(const std::vector<Arg>& a) { return Wait(PosIs(a)); }
    std::string CheckPos(const std::vector<Arg>& a) { return Check(PosIs(a)); }
    std::string Dump(const std::vector<Arg>& a) {
        HWND root = HWND_DESKTOP;
        if (a.size() > 1) {
            std::string r = Wait([&](std::string* why) {
                View v = View::Take();
                const WindowInfo* w = Resolve(v, a[1].name, why);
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
    std::string ServeDumps(const std::vector<Arg>& a) {
        const std::filesystem::path dir = a[0].text;
        int next = 1;
        std::string failed;
        std::string r = Wait([&](std::string* why) {
            std::error_code ec;
            while (failed.empty() && std::filesystem::exists(dir / (std::to_string(next) + ".ask"), ec)) {
                failed = WriteWhole((dir / (std::to_string(next) + ".txt")).string(),
                                    DumpTree(View::Take(), HWND_DESKTOP));
                ++next;
            }
            if (!failed.empty() || std::filesystem::exists(dir / "end", ec)) return true;
            *why = std::to_string(next - 1) + " answered, no " + (dir / "end").string();
            return false;
        });
        return failed.empty() ? r : failed;
    }

    // --- acting
    std::string Click(const std::vector<Arg>& a) {
        if (a.size() == 3) {
            return Act(a[0].name, [&](const WindowInfo& w, std::string*) {
                return pmtest::ClickAt(w.hwnd, LONG(a[1].number), LONG(a[2].number));
            });
        }
        return ActWith(a, pmtest::Click);
    }
    // Two clicks queued at once; the first must be taken, the second goes
    // where the windows let it when the program takes it.
    std::string ClickTwice(const std::vector<Arg>& a) {
        return Act(a[0].name,
                   [](const WindowInfo& w, std::string*) { return pmtest::ClickTwice(w.hwnd) > 0; });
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
            HWND button = WinWindowFromID(w.hwnd, ULONG(a[1].number));
            if (button && pmtest::Click(button)) return true;
            *why = "the window has no button " + std::to_string(a[1].number) + " that can be pressed";
            return false;
        });
    }
    std::string Close(const std::vector<Arg>& a) { return ActWith(a, pmtest::Close); }
    std::string Resize(const std::vector<Arg>& a) {
        return Act(a[0].name, [&](const WindowInfo& w, std::string*) {
            return pmtest::ResizeFrame(w.hwnd, LONG(a[1].number), LONG(a[2].number));
        });
    }
    // A list's or combo box's item, or a container's record, clicked.
    std::string Select(const std::vector<Arg>& a) {
        return ActOnItem(a[0].name, a[1], pmtest::SelectItem,
                         [](HWND cnr, const RECORDCORE* r) { return pmtest::ClickRecord(cnr, r); });
    }
    std::string DoubleClick(const std::vector<Arg>& a) {
        return ActOnItem(a[0].name, a[1], pmtest::DoubleClickItem, pmtest::DoubleClickRecord);
    }
    // Containers: Ctrl and Shift with the click, all records, the pop-up
    // menu, a drag, an edit in place.
    std::string SelectMore(const std::vector<Arg>& a) {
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
        return EditRecord(a[0].name, a[1], LONG(a[2].number), a[3].text);
    }
    std::string SpinUp(const std::vector<Arg>& a) { return ActWith(a, pmtest::SpinUp); }
    std::string SpinDown(const std::vector<Arg>& a) { return ActWith(a, pmtest::SpinDown); }
    // The directory chooser that is up goes, entry by entry, to the
    // directory and takes it (OK).
    std::string ChooseDirectory(const std::vector<Arg>& a) {
        std::string target = a[0].text;
        if (!target.empty() && target[0] == '/') {
            auto mapped = os2::kernel::MapPathFromLinux(Latin1ToUtf8(target));
            if (!mapped) return "the directory " + Latin1ToUtf8(target) + " has no OS/2 name";
            target = *mapped;
        }
        while (target.size() > 3 && target.back() == '\\') target.pop_back();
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
                bool named = a[1].isNumber ? p.id == ULONG(a[1].number) : Matches(a[1].pattern, p.tab);
                if (!named) continue;
                if (pmtest::ClickNotebookTab(w.hwnd, p.id)) return true;
                *why =
                    "the tab of page " + std::to_string(p.id) + " cannot be clicked (a page without a tab?)";
                return false;
            }
            *why = a[0].name.source + " has no page " +
                   (a[1].isNumber ? std::to_string(a[1].number) : a[1].pattern.source);
            return false;
        });
    }
    std::string NextPage(const std::vector<Arg>& a) { return ActWith(a, pmtest::NotebookNextPage); }
    std::string PreviousPage(const std::vector<Arg>& a) { return ActWith(a, pmtest::NotebookPreviousPage); }
    // The file dialog that is up takes the file (a Linux path from '/',
    // else an OS/2 path or a name in the directory shown) and OK; the step
    // ends when the dialog has gone.
    std::string ChooseFile(const std::vector<Arg>& a) {
        std::string file = a[0].text;
        if (file.empty() || file[0] != '/') file = Utf8ToLatin1(file);
        HWND dlg = 0;
        std::string r = Wait([&](std::string* why) {
            View v = View::Take();
            for (const WindowInfo& i : v.all)
                if (i.reachable && std::holds_alternative<FileDialogSnapshot>(i.control)) dlg = i.parent;
            if (!dlg) {
                *why = "no file dialog is up";
                return false;
            }
            if (pmtest::ChooseFile(dlg, file) && pmtest::FileDialogOk(dlg)) return true;
            *why = "the file dialog did not take " + Latin1ToUtf8(file);
            dlg = 0;
            return false;
        });
        if (!r.empty()) return r;
        return Wait([&](std::string* why) {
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
    std::string Move(const std::vector<Arg>& a) {
        return Act(a[0].name, [&](const WindowInfo& w, std::string*) {
            return pmtest::MoveFrame(w.hwnd, LONG(a[1].number), LONG(a[2].number));
        });
    }
    std::string Minimize(const std::vector<Arg>& a) { return ActWith(a, pmtest::MinimizeFrame); }
    std::string Maximize(const std::vector<Arg>& a) { return ActWith(a, pmtest::MaximizeFrame); }
    std::string Restore(const std::vector<Arg>& a) { return ActWith(a, pmtest::RestoreFrame); }
    std::string Pointer(const std::vector<Arg>& a) {
        pmtest::SetPointer(LONG(a[0].number), LONG(a[1].number));
        return {};
    }

    // --- the CD-ROM drives
    std::string Eject(const std::vector<Arg>& a) {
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
    std::string Hold(const std::vector<Arg>& a) {
        if (!os2::cdrom::HoldReads(a[0].text[0], uint32_t(a[1].number))) return "no drive " + a[0].text + ":";
        return {};
    }
    std::string Release(const std::vector<Arg>& a) {
        if (!os2::cdrom::HoldReads(a[0].text[0], std::nullopt)) return "no drive " + a[0].text + ":";
        return {};
    }

  private:
    using Cond = std::function<bool(std::string* why)>;

    // Waits until cond holds, within the step's bound.
    // Writes a file under another name first, so that a test that waits
    // for it reads all of it.
    static std::string WriteWhole(const std::string& path, const std::string& text) {
        std::string tmp = path + ".part";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f << text;
            f.flush();
            if (!f) return "cannot write " + tmp;
        }
        std::error_code ec;
        std::filesystem::rename(tmp, path, ec);
        if (ec) return "cannot write " + path + ": " + ec.message();
        return {};
    }

    std::string Wait(const Cond& cond) {
        const auto end = Clock::now() + limit_;
        std::string why;
        for (;;) {
            uint64_t seen = os2::pm::ChangeCount();
            why.clear();
            {
                // An action waits for the program to take it within what is
                // left of the step's bound.
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
                pmtest::ScopedInputGuard bound(std::max(left, std::chrono::milliseconds(1)));
                if (cond(&why)) return {};
            }
            if (o_.stop && o_.stop->load()) return "the program ended first: " + why;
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

    std::string Check(const Cond& cond) {
        std::string why;
        return cond(&why) ? std::string() : "the check failed: " + why;
    }

    // Waits for the window to be reachable, then acts; an action that is
    // refused is tried again until the bound.
    // An action that is one call on the window the first argument names.
    std::string ActWith(const std::vector<Arg>& a, bool (*call)(HWND)) {
        return Act(a[0].name, [call](const WindowInfo& w, std::string*) { return call(w.hwnd); });
    }
    std::string Act(const Name& n, const std::function<bool(const WindowInfo&, std::string*)>& act) {
        return Wait([&](std::string* why) {
            View v = View::Take();
            const WindowInfo* w = Resolve(v, n, why);
            if (!w) return false;
            if (!w->reachable) {
                *why = n.source + " is shown but disabled (a modal window is up?)";
                return false;
            }
            if (act(*w, why)) return true;
            if (why->empty()) *why = n.source + " did not take the action";
            return false;
        });
    }

    std::string OnDrag(const std::function<bool(HWND)>& act, const std::string& refused) {
        return Wait([&](std::string* why) {
            View v = View::Take();
            for (const WindowInfo& i : v.all) {
                const auto* d = std::get_if<DragSnapshot>(&i.control);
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
                if (size_t(item.number) < items->size()) index = LONG(item.number);
            } else {
                for (size_t i = 0; i < items->size() && index < 0; ++i)
                    if (Matches(item.pattern, (*items)[i])) index = LONG(i);
            }
            if (index < 0) {
                *why = n.source + " holds no item " +
                       (item.isNumber ? std::to_string(item.number) : item.pattern.source) + " (" +
                       std::to_string(items->size()) + " items)";
                return false;
            }
            if (cnr ? onRecord(w.hwnd, cnr->records[size_t(index)].record) : onItem(w.hwnd, index))
                return true;
            *why = n.source + " refused item " + std::to_string(index);
            return false;
        });
    }

    Cond Shown(const Name& n) {
        return [&n](std::string* why) { return Resolve(View::Take(), n, why) != nullptr; };
    }
    Cond Gone(const Name& n) {
        return [&n](std::string* why) {
            if (!Resolve(View::Take(), n, nullptr)) return true;
            *why = n.source + " is still shown";
            return false;
        };
    }
    // A condition on the window a name resolves to, read afresh each time;
    // a name that resolves to nothing says so itself.
    template <class Test>
    static Cond OnWindow(const Name& n, Test test) {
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
            if (!items) {
                *why = n.source + " holds no items";
                return false;
            }
            if (long(items->size()) == count) return true;
            *why =
                n.source + " holds " + std::to_string(items->size()) + " items, not " + std::to_string(count);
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
            if (index < 0 || size_t(index) >= items->size()) {
                *why = n.source + " holds " + std::to_string(items->size()) + " items, none at " +
                       std::to_string(index);
                return false;
            }
            if (Matches(p, (*items)[size_t(index)])) return true;
            *why = "item " + std::to_string(index) + " of " + n.source + " is " +
                   Quote((*items)[size_t(index)]) + ", not " + p.source;
            return false;
        });
    }

    // The id of the first item, in this menu or its submenus, whose text
    // matches.
    static bool MenuItemByText(HWND menu, const Pattern& p, int depth, USHORT* id) {
        auto m = pmtest::Control<MenuSnapshot>(menu);
        if (!m || depth > 8) return false;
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
    std::chrono::milliseconds limit_ = kDefaultStepLimit;
};

const std::vector<Verb>& Verbs() {
    using K = Kind;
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
        {"wait-pos", {K::Name, K::Number, K::Number, K::Number, K::Number}, 0, &Runner::WaitPos},
        {"check-pos", {K::Name, K::Number, K::Number, K::Number, K::Number}, 0, &Runner::CheckPos},
        {"dump", {K::File, K::Name}, 1, &Runner::Dump},
        {"serve-dumps", {K::File}, 0, &Runner::ServeDumps},
        // acting
        {"click", {K::Name, K::Number, K::Number}, 2, &Runner::Click},
        {"click-twice", {K::Name}, 0, &Runner::ClickTwice},
        {"type", {K::Name, K::Text}, 0, &Runner::Type},
        {"key", {K::Name, K::Key}, 0, &Runner::Key},
        {"menu", {K::Name, K::Item}, 0, &Runner::Menu},
        {"answer", {K::Name, K::Button}, 0, &Runner::Answer},
        {"close", {K::Name}, 0, &Runner::Close},
        {"resize", {K::Name, K::Number, K::Number}, 0, &Runner::Resize},
        {"move", {K::Name, K::Number, K::Number}, 0, &Runner::Move},
        {"minimize", {K::Name}, 0, &Runner::Minimize},
        {"maximize", {K::Name}, 0, &Runner::Maximize},
        {"restore", {K::Name}, 0, &Runner::Restore},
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
        {"hold", {K::Drive, K::Number}, 0, &Runner::Hold},
        {"release", {K::Drive}, 0, &Runner::Release},
    };
    return verbs;
}

// One argument of a kind from a word.

std::string Run(const Script& script, const RunOptions& options) {
    Runner r(options);
    for (const Step& s : script.steps) {
        if (options.stop && options.stop->load())
            return "line " + std::to_string(s.line) + ": " + s.source +
                   ": the program ended before this step";
        std::string e = r.RunStep(s);
        if (!e.empty()) return "line " + std::to_string(s.line) + ": " + s.source + ": " + e;
    }
    return {};
}

}  // namespace os2::pm::script
