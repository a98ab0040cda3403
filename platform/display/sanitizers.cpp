// What the sanitizers are told of Qt, which is not built with them: the
// leaks Qt and the font configuration it loads keep until the process ends
// (caches made once, freed by nobody). Only their own code is named; every
// leak and race of the platform and the program is still reported.
#include "display/display.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Core.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libQt6Widgets.so\n"
           "leak:libfontconfig.so\n"
           "leak:libfreetype.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libdbus-1.so\n";
}

// Qt's thread pool draws and converts pictures on threads of its own,
// and on X its platform plug-in reads the server's events on another (over
// the X connection library, with GLib's main loop), all synchronised in
// ways ThreadSanitizer does not see (Qt's futexes, the X connection's and
// GLib's own hand-overs): the allocations and copies their own code makes
// there are not checked. Only calls made from those libraries are left
// out; the display's and the window manager's code is checked as
// everywhere.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libQt6XcbQpa.so.6\n"
           "called_from_lib:libxcb.so.1\n"
           "called_from_lib:libglib-2.0.so.0\n";
}

namespace os2::display {
// Referenced from the display, so that the definitions above are linked
// wherever the display is.
void LinkSanitizerSettings() {}
}  // namespace os2::display
