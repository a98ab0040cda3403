// The runner of a script's steps: a member for each verb, defined in the
// file of its kind (script_flow.cpp, script_check.cpp, script_act.cpp,
// script_items.cpp, script_dialogs.cpp, script_drives.cpp), and the waits
// within the step's bound that they share (script_run.cpp, beside the
// table of verbs).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "os2/pmcnr.h"
#include "pm/testing/script.h"
#include "pm/testing/script_impl.h"

namespace os2::pm::script {

class Runner {
  public:
    explicit Runner(const RunOptions& o);

    std::string RunStep(const Step& s);

    // --- flow
    std::string Timeout(const std::vector<Arg>& a);
    std::string Let(const std::vector<Arg>& a);
    std::string Exit(const std::vector<Arg>& a);
    std::string Echo(const std::vector<Arg>& a);
    std::string WaitFile(const std::vector<Arg>& a);

    // --- waiting and checking
    std::string WaitShown(const std::vector<Arg>& a);
    std::string CheckShown(const std::vector<Arg>& a);
    std::string WaitGone(const std::vector<Arg>& a);
    std::string CheckGone(const std::vector<Arg>& a);
    std::string WaitText(const std::vector<Arg>& a);
    std::string CheckText(const std::vector<Arg>& a);
    std::string WaitState(const std::vector<Arg>& a);
    std::string CheckState(const std::vector<Arg>& a);
    std::string WaitItems(const std::vector<Arg>& a);
    std::string CheckItems(const std::vector<Arg>& a);
    std::string WaitItem(const std::vector<Arg>& a);
    std::string CheckItem(const std::vector<Arg>& a);
    std::string WaitPos(const std::vector<Arg>& a);
    std::string CheckPos(const std::vector<Arg>& a);
    std::string Dump(const std::vector<Arg>& a);
    std::string ServeDumps(const std::vector<Arg>& a);

    // --- acting on a window
    std::string Click(const std::vector<Arg>& a);
    std::string ClickTwice(const std::vector<Arg>& a);
    std::string Type(const std::vector<Arg>& a);
    std::string Key(const std::vector<Arg>& a);
    std::string Menu(const std::vector<Arg>& a);
    std::string Answer(const std::vector<Arg>& a);
    std::string Close(const std::vector<Arg>& a);
    std::string Resize(const std::vector<Arg>& a);
    std::string Move(const std::vector<Arg>& a);
    std::string Minimize(const std::vector<Arg>& a);
    std::string Maximize(const std::vector<Arg>& a);
    std::string Restore(const std::vector<Arg>& a);
    std::string Pointer(const std::vector<Arg>& a);
    std::string SpinUp(const std::vector<Arg>& a);
    std::string SpinDown(const std::vector<Arg>& a);

    // --- acting on items: lists, containers, notebooks
    std::string Select(const std::vector<Arg>& a);
    std::string DoubleClick(const std::vector<Arg>& a);
    std::string SelectMore(const std::vector<Arg>& a);
    std::string SelectRange(const std::vector<Arg>& a);
    std::string SelectAll(const std::vector<Arg>& a);
    std::string ContextMenu(const std::vector<Arg>& a);
    std::string Drag(const std::vector<Arg>& a);
    std::string Edit(const std::vector<Arg>& a);
    std::string EditCell(const std::vector<Arg>& a);
    std::string Tab(const std::vector<Arg>& a);
    std::string NextPage(const std::vector<Arg>& a);
    std::string PreviousPage(const std::vector<Arg>& a);

    // --- the platform's dialogs and the file drag
    std::string ChooseDirectory(const std::vector<Arg>& a);
    std::string ChooseFile(const std::vector<Arg>& a);
    std::string Drop(const std::vector<Arg>& a);
    std::string CancelDrag(const std::vector<Arg>& a);
    std::string WaitNoDrag(const std::vector<Arg>& a);

    // --- the CD-ROM drives
    std::string Eject(const std::vector<Arg>& a);
    std::string Load(const std::vector<Arg>& a);
    std::string Slow(const std::vector<Arg>& a);
    std::string Hold(const std::vector<Arg>& a);
    std::string Release(const std::vector<Arg>& a);
    std::string WaitHeld(const std::vector<Arg>& a);

  private:
    using Cond = std::function<bool(std::string* why)>;

    // Waits until cond holds, within the step's bound.
    std::string Wait(const Cond& cond);
    // Looks once.
    std::string Check(const Cond& cond);

    // Waits for the window to be reachable, then acts; an action that is
    // refused is tried again until the bound.
    std::string Act(const Name& n, const std::function<bool(const WindowInfo&, std::string*)>& act);
    // An action that is one call on the window the first argument names.
    std::string ActWith(const std::vector<Arg>& a, bool (*call)(HWND));
    // Acts on an item of a list (onItem) or on a record of a container
    // (onRecord), given by its index or its text; nullptr: the verb is not
    // for that kind of window.
    std::string ActOnItem(const Name& n, const Arg& item, bool (*onItem)(HWND, LONG),
                          const std::function<bool(HWND, const RECORDCORE*)>& onRecord);
    std::string EditRecord(const Name& n, const Arg& item, LONG column, const std::string& text);
    // Acts on the file drag under way; refused: what a refusal says.
    std::string OnDrag(const std::function<bool(HWND)>& act, const std::string& refused);

    const RunOptions& o_;
    std::chrono::milliseconds limit_ = kDefaultStepLimit;
};

}  // namespace os2::pm::script
