// The platform's own dialogs and the file drag: the directory chooser,
// the file dialog, a drop on a directory or none.
#include <algorithm>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "kernel/paths.h"
#include "pm/testing/pmtest.h"
#include "pm/testing/script_runner.h"

namespace os2::pm::script {

using os2::kernel::Latin1ToUtf8;
using os2::kernel::Utf8ToLatin1;

// The directory chooser that is up goes, entry by entry, to the
// directory and takes it (OK).
std::string Runner::ChooseDirectory(const std::vector<Arg>& a) {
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

// The file dialog that is up takes the file (a Linux path from '/',
// else an OS/2 path or a name in the directory shown) and OK; the step
// ends when the dialog has gone.
std::string Runner::ChooseFile(const std::vector<Arg>& a) {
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

std::string Runner::OnDrag(const std::function<bool(HWND)>& act, const std::string& refused) {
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

// The file drag under way is dropped on a directory, or cancelled.
std::string Runner::Drop(const std::vector<Arg>& a) {
    return OnDrag([&](HWND drag) { return pmtest::DropOnDirectory(drag, a[0].text); },
                  "the drag was not dropped on " + a[0].text + " (no such directory, or a name too long)");
}

std::string Runner::CancelDrag(const std::vector<Arg>&) {
    return OnDrag([](HWND drag) { return pmtest::CancelDrag(drag); }, "the drag was not cancelled");
}

// Waits until no file drag is under way or being rendered.
std::string Runner::WaitNoDrag(const std::vector<Arg>&) {
    return Wait([](std::string* why) {
        View v = View::Take();
        for (const WindowInfo& i : v.all)
            if (const auto* d = std::get_if<DragSnapshot>(&i.control)) {
                *why = d->droppedOn.empty()
                           ? "a drag is under way"
                           : "the drag on " + Quote(d->droppedOn) + " has " + std::to_string(d->rendered) +
                                 " of its " + std::to_string(d->files.size()) + " files rendered";
                return false;
            }
        return true;
    });
}

}  // namespace os2::pm::script
