#include "profile/profile_content.h"

#include <algorithm>

namespace os2::profile {

bool ProfileContent::Cursor::Next(App* out) {
    while (file_ != 0) {
        const uint32_t app = file_;
        file_ = c_.file_->NextApp(app);
        const std::string_view name = c_.file_->AppName(app);
        if (c_.fates_.empty()) {
            *out = App{name, app, nullptr};
            return true;
        }
        auto fate = c_.fates_.find(app);
        if (fate == c_.fates_.end()) {
            *out = App{name, app, nullptr};
            return true;
        }
        if (fate->second == Fate::kCopied) {
            const ProfileApp* own = c_.own_.FindApp(name);
            *out = App{own->name, 0, own};
            return true;
        }
    }
    while (own_ < c_.own_.apps.size()) {
        const ProfileApp& own = c_.own_.apps[own_++];
        if (c_.StandsInForTheFile(own.name)) continue;
        *out = App{own.name, 0, &own};
        return true;
    }
    return false;
}

uint32_t ProfileContent::Untouched(std::string_view app, std::optional<Fate>* fate) const {
    if (fate) fate->reset();
    const uint32_t found = file_ ? file_->FindApp(app) : 0;
    if (found == 0) return 0;
    auto it = fates_.find(found);
    if (it == fates_.end()) return found;
    if (fate) *fate = it->second;
    return 0;
}

std::optional<ProfileContent::App> ProfileContent::FindApp(std::string_view app) const {
    if (uint32_t file = Untouched(app)) return App{file_->AppName(file), file, nullptr};
    if (const ProfileApp* own = own_.FindApp(app)) return App{own->name, 0, own};
    return std::nullopt;
}

bool ProfileContent::StandsInForTheFile(std::string_view app) const {
    std::optional<Fate> fate;
    Untouched(app, &fate);
    return fate == Fate::kCopied;
}

void ProfileContent::CopyOut(uint32_t app) {
    ProfileApp copy{std::string(file_->AppName(app)), {}};
    for (uint32_t key = file_->FirstKey(app); key != 0; key = file_->NextKey(key)) {
        const auto value = file_->Value(key);
        copy.keys.push_back(ProfileKey{std::string(file_->KeyName(key)), {value.begin(), value.end()}});
    }
    own_.AddApp(std::move(copy));
    fates_[app] = Fate::kCopied;
}

void ProfileContent::Each(ProfileSink& sink) const {
    Cursor cursor(*this);
    for (App app; cursor.Next(&app);) {
        sink.App(app.name);
        EachKeyOf(app,
                  [&sink](std::string_view name, std::span<const uint8_t> value) { sink.Key(name, value); });
    }
}

std::optional<std::span<const uint8_t>> ProfileContent::Find(std::string_view app,
                                                             std::string_view key) const {
    if (uint32_t file = Untouched(app)) {
        const uint32_t found = file_->FindKey(file, key);
        if (found == 0) return std::nullopt;
        return file_->Value(found);
    }
    const ProfileKey* own = own_.FindKey(app, key);
    if (!own) return std::nullopt;
    return std::span<const uint8_t>(own->value);
}

bool ProfileContent::Set(std::string_view app, std::string_view key, std::span<const uint8_t> value) {
    if (!ProfileData::Fits(app, key, value)) return false;
    if (uint32_t file = Untouched(app)) CopyOut(file);
    return own_.Set(app, key, value);
}

bool ProfileContent::RemoveKey(std::string_view app, std::string_view key) {
    if (uint32_t file = Untouched(app)) {
        if (file_->FindKey(file, key) == 0) return false;
        CopyOut(file);
    }
    if (!own_.RemoveKey(app, key)) return false;
    // The last key of a copy went, and the copy with it: so did the
    // application of the file it stood in for.
    if (uint32_t file = file_ ? file_->FindApp(app) : 0; file != 0 && !own_.FindApp(app)) {
        auto fate = fates_.find(file);
        if (fate != fates_.end() && fate->second == Fate::kCopied) fate->second = Fate::kRemoved;
    }
    return true;
}

bool ProfileContent::RemoveApp(std::string_view app) {
    std::optional<Fate> fate;
    if (uint32_t file = Untouched(app, &fate)) {
        fates_[file] = Fate::kRemoved;
        return true;
    }
    if (!own_.RemoveApp(app)) return false;
    if (fate == Fate::kCopied) fates_[file_->FindApp(app)] = Fate::kRemoved;
    return true;
}

bool ProfileContent::operator==(const ProfileContent& other) const {
    Cursor mine(*this), theirs(other);
    App a, b;
    std::vector<std::pair<std::string_view, std::span<const uint8_t>>> keys;
    for (;;) {
        const bool more = mine.Next(&a);
        if (more != theirs.Next(&b)) return false;
        if (!more) return true;
        if (a.name != b.name) return false;
        // The same application of the same file: the same bytes.
        if (a.file != 0 && a.file == b.file && file_ == other.file_) continue;
        keys.clear();
        EachKeyOf(a, [&keys](std::string_view name, std::span<const uint8_t> value) {
            keys.emplace_back(name, value);
        });
        size_t at = 0;
        bool same = true;
        other.EachKeyOf(b, [&](std::string_view name, std::span<const uint8_t> value) {
            same = same && at < keys.size() && keys[at].first == name &&
                   std::equal(value.begin(), value.end(), keys[at].second.begin(), keys[at].second.end());
            ++at;
        });
        if (!same || at != keys.size()) return false;
    }
}

}  // namespace os2::profile
