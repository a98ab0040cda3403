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
// which synchronise through Qt's futexes, unseen by ThreadSanitizer: the
// allocations and copies Qt's own code makes there are not checked. Only
// calls made from Qt's libraries are left out; the display's and the
// window manager's code is checked as everywhere.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n";
}

namespace os2::display {
// Referenced from the display, so that the definitions above are linked
// wherever the display is.
void LinkSanitizerSettings() {}
}  // namespace os2::display
