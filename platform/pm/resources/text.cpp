// WinLoadString and WinLoadMessage: texts of a module's tables, cut to the
// caller's buffer.
#include <cstring>

#include "os2/pmres.h"
#include "pm/resources/registry.h"

namespace {

LONG LoadText(HMODULE hmod, ULONG type, ULONG id, LONG cchMax, PSZ pchBuffer) {
    if (pchBuffer == nullptr || cchMax < 1) return 0;
    const char* text = FindResourceText(hmod, type, id);
    // strnlen: a text is never read further than the buffer can take.
    const size_t length = text != nullptr ? strnlen(text, static_cast<size_t>(cchMax) - 1) : 0;
    if (length > 0) std::memcpy(pchBuffer, text, length);
    pchBuffer[length] = '\0';
    return static_cast<LONG>(length);
}

}  // namespace

LONG WinLoadString(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
    return LoadText(hmod, RT_STRING, id, cchMax, pchBuffer);
}

LONG WinLoadMessage(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
    return LoadText(hmod, RT_MESSAGE, id, cchMax, pchBuffer);
}
