// Which mirror a window gets, as data: each family of mirrors (a file)
// gives a table of the windows it makes mirrors for, and MakeMirror looks
// a window up in them all (mirrors.cpp).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>
#include <variant>

#include "display/host.h"
#include "display/mirror.h"
#include "pm/pmcontrols.h"
#include "pm/pmstate.h"

namespace os2::display {

using MirrorFactory = std::unique_ptr<Mirror> (*)(MirrorHost& host, const os2::pm::WindowInfo& info);

// The kind of a state copy: the index of its alternative in
// ControlSnapshot.
template <class S, class V>
struct StateKindIn;
template <class S, class... T>
struct StateKindIn<S, std::variant<T...>> {
    static constexpr size_t value = [] {
        constexpr bool same[] = {std::is_same_v<S, T>...};
        for (size_t i = 0; i < sizeof...(T); ++i)
            if (same[i]) return i;
        return sizeof...(T);
    }();
    static_assert(value < sizeof...(T), "no state copy of the window manager's");
};
template <class S>
inline constexpr size_t StateKind = StateKindIn<S, os2::pm::ControlSnapshot>::value;

// The factory of one class of mirror.
template <class M>
std::unique_ptr<Mirror> New(MirrorHost& host, const os2::pm::WindowInfo& info) {
    return std::make_unique<M>(host, info);
}

struct ByClass {
    const char* cls;  // the window's class, as ClassName gives it
    MirrorFactory make;
};
struct ByState {
    size_t kind;  // StateKind<...> of the window's state copy
    MirrorFactory make;
};

// What a family makes mirrors for: windows of a class, windows whose state
// copy is of a kind, and windows without a mirror of their own kind inside
// a window whose state copy is of a kind (the toolbar's item area). A
// window's class is looked up first, then its state copy's kind, then its
// parent's; a class or kind stands in one family only.
struct MirrorFamily {
    std::span<const ByClass> classes = {};
    std::span<const ByState> states = {};
    std::span<const ByState> inside = {};
};

// The families (their files).
MirrorFamily FrameMirrors();      // frame.cpp
MirrorFamily MenuMirrors();       // menus.cpp
MirrorFamily SimpleMirrors();     // simple.cpp
MirrorFamily ListMirrors();       // lists.cpp
MirrorFamily ContainerMirrors();  // container.cpp
MirrorFamily BookMirrors();       // book.cpp
MirrorFamily DragMirrors();       // drag.cpp
MirrorFamily LibraryMirrors();    // library.cpp
// A window that no family names: one of the program's own classes
// (canvas.cpp).
std::unique_ptr<Mirror> MakeCanvasMirror(MirrorHost& host, const os2::pm::WindowInfo& info);

// A window shown nowhere (a decorated frame's title bar, system menu and
// buttons, whose part the desktop draws).
std::unique_ptr<Mirror> MakeHiddenMirror(MirrorHost& host, const os2::pm::WindowInfo& info);

// The mirror for a window, chosen by its class and state copy.
std::unique_ptr<Mirror> MakeMirror(MirrorHost& host, const os2::pm::WindowInfo& info);

}  // namespace os2::display
