// Window words: the class's bytes of each window, QWL_STYLE, QWS_ID and
// the window procedure among them; enabling, which is a bit of the style.
#include <cstring>
#include <mutex>

#include "pm/core.h"
#include "pm/queue.h"

namespace os2::pm {
namespace {

template <class T>
bool ReadWord(Window* w, LONG index, T* out) {
    if (index < 0 || size_t(index) + sizeof(T) > w->words.size()) return false;
    std::memcpy(out, w->words.data() + index, sizeof(T));
    return true;
}

template <class T>
bool WriteWord(Window* w, LONG index, T value) {
    if (index < 0 || size_t(index) + sizeof(T) > w->words.size()) return false;
    std::memcpy(w->words.data() + index, &value, sizeof(T));
    // A pointer that overlaps the bytes written is no longer what is there.
    for (auto it = w->ptrWords.begin(); it != w->ptrWords.end();) {
        if (it->first < index + LONG(sizeof(T)) && index < it->first + 4)
            it = w->ptrWords.erase(it);
        else
            ++it;
    }
    return true;
}

void SetStyle(Window* w, ULONG style) {
    ULONG changed = w->style ^ style;
    w->style = style;
    if (changed) LockedNotify(w->handle, (ChangeKind::Style));
}

}  // namespace
}  // namespace os2::pm

using namespace os2::pm;

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return 0;
    if (index == QWL_STYLE) return w->style;
    if (index == QWL_HMQ) return w->hmq;
    ULONG v = 0;
    return ReadWord(w, index, &v) ? v : 0;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return FALSE;
    if (index == QWL_STYLE) {
        SetStyle(w, ul);
        return TRUE;
    }
    return WriteWord(w, index, ul) ? TRUE : FALSE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return 0;
    if (index == QWS_ID) return static_cast<USHORT>(w->id);
    USHORT v = 0;
    return ReadWord(w, index, &v) ? v : 0;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return FALSE;
    if (index == QWS_ID) {
        w->id = us;
        return TRUE;
    }
    return WriteWord(w, index, us) ? TRUE : FALSE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return nullptr;
    if (index == QWP_PFNWP) return reinterpret_cast<PVOID>(w->proc);
    auto it = w->ptrWords.find(index);
    if (it != w->ptrWords.end()) return it->second;
    ULONG v = 0;
    return ReadWord(w, index, &v) ? reinterpret_cast<PVOID>(uintptr_t(v)) : nullptr;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return FALSE;
    if (index == QWP_PFNWP) {
        if (!p) return FALSE;
        w->proc = reinterpret_cast<PFNWP>(p);
        return TRUE;
    }
    if (!WriteWord(w, index, static_cast<ULONG>(reinterpret_cast<uintptr_t>(p)))) return FALSE;
    w->ptrWords[index] = p;
    return TRUE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w || hwnd == HWND_DESKTOP) return FALSE;
        ULONG style = fEnable ? (w->style & ~ULONG(WS_DISABLED)) : (w->style | WS_DISABLED);
        if (style == w->style) return TRUE;
        SetStyle(w, style);
    }
    Notify(hwnd, WM_ENABLE, MPFROMSHORT(fEnable ? TRUE : FALSE), nullptr);
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}
