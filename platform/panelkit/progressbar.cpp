// The progress bar ("WC_PROGRESSBAR"): how much of a task is done, in
// percent, as PBM_SETPERCENT last gave it.
#include <algorithm>

#include "panelkit/classes.h"
#include "panelkit/panelkit.h"
#include "pm/controls/control.h"

namespace os2::panelkit {
namespace {

using namespace os2::pm;

struct ProgressBarState final : ControlState {
    ULONG percent = 0;

    ULONG DialogCode(const Window&) const override { return kDlgStatic; }
    ControlSnapshot Snapshot(const Window& w) const override {
        return ProgressBarSnapshot{percent, (w.style & PBS_PERCENTTEXT) != 0};
    }
};

MRESULT ProgressBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case PBM_SETPERCENT:
            // A count a little past its total shows a full bar, not a wrapped one.
            return MRFROMLONG(WithState<ProgressBarState>(hwnd, [&](ProgressBarState& s, Window& w) {
                ULONG percent = ULONG(std::clamp<LONG>(LONG(LONGFROMMP(mp1)), 0, 100));
                if (percent == s.percent) return;
                s.percent = percent;
                LockedNotify(w.handle, ChangeKind::ControlState);
            }));
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void RegisterProgressBarClass() {
    RegisterControlClass<ProgressBarState>(WC_PROGRESSBAR, ProgressBarProc);
}

}  // namespace os2::panelkit
