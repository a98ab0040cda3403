// What the files of the controls library share: the registration of each
// class (defined in the class's own file) and the library's own messages.
// Each class is a room of its own, built as the window manager's standard
// controls are (pm/controls/control.h).
#pragma once

#include "os2/pmwin.h"

namespace os2::panelkit {

// Messages of the library to its own windows: below WM_USER, clear of PM's
// and of the window manager's own.
enum : ULONG {
    PKM_DOCK = 0x0FD0,         // toolbar: mp1 TRUE moves it to the left side, FALSE to the top
    PKM_LOADBITMAPS = 0x0FD1,  // bitmap button: its text was set from another thread
};

void RegisterToolbarClasses();    // toolbar.cpp: "WC_TOOLBAR" and its item area
void RegisterStatusClass();       // status.cpp
void RegisterWinButtonClass();    // winbutton.cpp
void RegisterProgressBarClass();  // progressbar.cpp
void RegisterDirChooserClass();   // dirchooser.cpp: the chooser's list

}  // namespace os2::panelkit
