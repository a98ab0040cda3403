// What the profile store keeps of a profile: the checked bytes of the file
// it was read from, and apart from them what changed since.
//
// Reading a profile of many applications costs the bytes of its file and a
// table of its names, not a string for every name and value: those are
// read where they lie in the file. An application that a change reaches is
// copied out of the file first, with all its keys, and changed in the
// copy; a new one is made beside them. Either keeps its place in the list:
// one from the file stays where it stands in the file, a new one goes
// last, after every one from the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "profile/profile_format.h"

namespace os2::profile {

class ProfileContent {
  public:
    // An empty profile.
    ProfileContent() = default;
    // What the file holds.
    explicit ProfileContent(std::shared_ptr<const CheckedProfile> file) : file_(std::move(file)) {}

    // Gives every application and key to the sink, in order.
    void Each(ProfileSink& sink) const;
    // The names of the applications in order, to f.
    template <class F>
    void EachApp(const F& f) const;
    // The keys of an application in order, to f(name, value); false when
    // there is no such application.
    template <class F>
    bool EachKey(std::string_view app, const F& f) const;
    std::optional<std::span<const uint8_t>> Find(std::string_view app, std::string_view key) const;

    // As ProfileData's: Set fails only for what does not fit; removing the
    // last key of an application removes the application; the removals
    // tell whether something was removed.
    bool Set(std::string_view app, std::string_view key, std::span<const uint8_t> value);
    bool RemoveKey(std::string_view app, std::string_view key);
    bool RemoveApp(std::string_view app);

    // The same applications in the same order, with the same keys in the
    // same order and the same values.
    bool operator==(const ProfileContent& other) const;

  private:
    // One application of the list: from the file (by the offset of its
    // record) or a copy of its own.
    struct App {
        std::string_view name;
        uint32_t file = 0;
        const ProfileApp* own = nullptr;
    };
    class Cursor;
    friend class Cursor;

    template <class F>
    void EachKeyOf(const App& app, const F& f) const;

    // What became of an application of the file.
    enum class Fate : uint8_t { kCopied, kRemoved };

    // The application of that name from the file that no change reached
    // (0: none), and, through *fate, what became of it otherwise.
    uint32_t Untouched(std::string_view app, std::optional<Fate>* fate = nullptr) const;
    // The application of that name wherever it is, or none.
    std::optional<App> FindApp(std::string_view app) const;
    // Whether an application of own_ stands in the place of the file's.
    bool StandsInForTheFile(std::string_view app) const;
    // Copies an application of the file, which no change reached, into own_.
    void CopyOut(uint32_t app);

    std::shared_ptr<const CheckedProfile> file_;  // none: nothing was read
    // The applications of the file that changes reached, by their offsets.
    std::unordered_map<uint32_t, Fate> fates_;
    // Those copied out of the file, and the new ones, in the order they came.
    ProfileData own_;
};

// Walks the applications in order: those of the file, then the new ones.
class ProfileContent::Cursor {
  public:
    explicit Cursor(const ProfileContent& content)
        : c_(content), file_(content.file_ ? content.file_->FirstApp() : 0) {}
    bool Next(App* out);

  private:
    const ProfileContent& c_;
    uint32_t file_;
    size_t own_ = 0;
};

template <class F>
void ProfileContent::EachApp(const F& f) const {
    Cursor cursor(*this);
    for (App app; cursor.Next(&app);) f(app.name);
}

template <class F>
void ProfileContent::EachKeyOf(const App& app, const F& f) const {
    if (app.own) {
        for (const auto& key : app.own->keys)
            f(std::string_view(key.name), std::span<const uint8_t>(key.value));
    } else {
        for (uint32_t key = file_->FirstKey(app.file); key != 0; key = file_->NextKey(key))
            f(file_->KeyName(key), file_->Value(key));
    }
}

template <class F>
bool ProfileContent::EachKey(std::string_view name, const F& f) const {
    const auto app = FindApp(name);
    if (!app) return false;
    EachKeyOf(*app, f);
    return true;
}

}  // namespace os2::profile
