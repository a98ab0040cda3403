// The choice of a window's mirror: the families' tables made into one
// lookup, the first time a mirror is made.
#include "display/mirrors.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace os2::display {
namespace {

constexpr MirrorFamily (*kFamilies[])() = {FrameMirrors,     MenuMirrors, SimpleMirrors, ListMirrors,
                                           ContainerMirrors, BookMirrors, DragMirrors,   LibraryMirrors};

constexpr size_t kKinds = std::variant_size_v<os2::pm::ControlSnapshot>;

struct Lookup {
    std::map<std::string, MirrorFactory, std::less<>> classes;
    std::array<MirrorFactory, kKinds> states{};
    std::array<MirrorFactory, kKinds> inside{};
};

// A class or kind that two families claim would make the choice depend on
// the order of the list: the display does not start with such a table.
[[noreturn]] void Twice(const std::string& what) {
    std::fprintf(stderr, "os2display: two families of mirrors claim %s\n", what.c_str());
    std::abort();
}

const Lookup& TheLookup() {
    static const Lookup lookup = [] {
        Lookup l;
        auto put = [](std::array<MirrorFactory, kKinds>& into, const ByState& s) {
            if (s.kind >= kKinds || into[s.kind]) Twice("state kind " + std::to_string(s.kind));
            into[s.kind] = s.make;
        };
        for (auto family : kFamilies) {
            MirrorFamily f = family();
            for (const ByClass& c : f.classes)
                if (!l.classes.emplace(c.cls, c.make).second) Twice(std::string("class ") + c.cls);
            for (const ByState& s : f.states) put(l.states, s);
            for (const ByState& s : f.inside) put(l.inside, s);
        }
        return l;
    }();
    return lookup;
}

class HiddenMirror final : public Mirror {
  public:
    using Mirror::Mirror;
    QWidget* ChildParent() const override { return nullptr; }

  protected:
    QWidget* Make(QWidget*) override { return nullptr; }
};

}  // namespace

std::unique_ptr<Mirror> MakeHiddenMirror(MirrorHost& host, const os2::pm::WindowInfo& info) {
    return std::make_unique<HiddenMirror>(host, info);
}

std::unique_ptr<Mirror> MakeMirror(MirrorHost& host, const os2::pm::WindowInfo& info) {
    const Lookup& l = TheLookup();
    if (auto c = l.classes.find(info.cls); c != l.classes.end()) return c->second(host, info);
    if (MirrorFactory make = l.states[info.control.index()]) return make(host, info);
    if (const os2::pm::WindowInfo* parent = host.Listed(info.parent))
        if (MirrorFactory make = l.inside[parent->control.index()]) return make(host, info);
    return MakeCanvasMirror(host, info);
}

}  // namespace os2::display
