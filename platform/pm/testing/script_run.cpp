// Carrying a script's steps out: the table of verbs, each verb's step
// (the files of their kinds beside this one), the waits within the step's
// bound that they share.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "pm/testing/pmtest.h"
#include "pm/testing/script_runner.h"

namespace os2::pm::script {

using Clock = std::chrono::steady_clock;

namespace {

// A bound as a script writes it: whole seconds as a whole number, a
// fraction with the digits it needs ("0.2", "1.25").
std::string SecondsText(std::chrono::milliseconds bound) {
    std::string text = std::to_string(bound.count() / 1000);
    if (long ms = long(bound.count() % 1000)) {
        std::string fraction = std::to_string(1000 + ms).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text;
}

}  // namespace

Runner::Runner(const RunOptions& o) : o_(o) {}

std::string Runner::RunStep(const Step& s) {
    return (this->*(s.verb->handler))(s.args);
}

std::string Runner::Wait(const Cond& cond) {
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
            return "timed out after " + SecondsText(limit_) + " s: " + why;
        }
        // Some changes (a file appearing, a thread ending) touch no
        // window: look again after a short while in any case.
        os2::pm::WaitForChange(seen, std::min<std::chrono::milliseconds>(
                                         std::chrono::duration_cast<std::chrono::milliseconds>(end - now),
                                         std::chrono::milliseconds(20)));
    }
}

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
        {"wait-held", {K::Drive}, 0, &Runner::WaitHeld},
    };
    return verbs;
}

std::string Run(const Script& script, const RunOptions& options) {
    // One Runner serves the whole script, which is how a timeout step reaches the steps after it.
    Runner r(options);
    for (const Step& s : script.steps) {
        // The flag is tested before each step because steps that do not wait never look at it
        // themselves.
        if (options.stop && options.stop->load())
            return "line " + std::to_string(s.line) + ": " + s.source +
                   ": the program ended before this step";
        std::string e = r.RunStep(s);
        // The first step that fails ends the run, and the steps after it are not carried out. Its
        // place and source go before the reason.
        if (!e.empty()) return "line " + std::to_string(s.line) + ": " + s.source + ": " + e;
    }
    // An empty result means that every step succeeded; a script without steps gives the same.
    return {};
}

}  // namespace os2::pm::script
