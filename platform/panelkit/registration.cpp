// The library's ordinal 1: its window classes, for the whole process (the
// window manager keeps one class table; the anchor block names the caller
// only).
#include "panelkit/classes.h"
#include "panelkit/panelkit.h"
#include "pm/core.h"

BOOL PanelkitRegisterClasses(HAB) {
    os2::pm::EnsureStarted();
    os2::panelkit::RegisterToolbarClasses();
    os2::panelkit::RegisterStatusClass();
    os2::panelkit::RegisterWinButtonClass();
    os2::panelkit::RegisterProgressBarClass();
    os2::panelkit::RegisterDirChooserClass();
    return TRUE;
}
