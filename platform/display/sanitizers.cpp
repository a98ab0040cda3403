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

namespace os2::display {
// Referenced from the display, so that the definitions above are linked
// wherever the display is.
void LinkSanitizerSettings() {}
}  // namespace os2::display
