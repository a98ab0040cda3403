#include "profile/profile_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace os2::profile {

static_assert(std::endian::native == std::endian::little,
              "the records are copied as they lie in the file, which is little-endian");

namespace {

template <class Record>
Record ReadRecord(std::span<const uint8_t> bytes, uint32_t off) {
    Record r;
    std::memcpy(&r, bytes.data() + off, sizeof r);
    return r;
}

// A name that occurs more than once, if any: sorted, equal names are
// neighbours, so the check takes n log n for any number of names.
std::optional<std::string_view> FirstTwice(std::vector<std::string_view>& names) {
    std::sort(names.begin(), names.end());
    auto twice = std::adjacent_find(names.begin(), names.end());
    if (twice == names.end()) return std::nullopt;
    return *twice;
}

class Parser {
  public:
    explicit Parser(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::optional<ProfileData> Run() {
        if (bytes_.size() < sizeof(FileHeader)) return Fail("shorter than the 20-byte header");
        if (bytes_.size() > UINT32_MAX) return Fail("larger than 32-bit offsets reach");
        seen_.assign(bytes_.size(), false);
        auto hdr = ReadRecord<FileHeader>(bytes_, 0);
        if (hdr.signature != kSignature) return Fail("no profile signature");
        if (hdr.fileSize != bytes_.size())
            return Fail("size field " + std::to_string(hdr.fileSize) + " but the file has " +
                        std::to_string(bytes_.size()) + " bytes");
        ProfileData data;
        std::vector<std::string_view> appNames;
        for (uint32_t off = hdr.offFirstApp; off != 0;) {
            if (!Visit(off, sizeof(AppRecord), "application record")) return std::nullopt;
            auto rec = ReadRecord<AppRecord>(bytes_, off);
            ProfileApp app;
            if (!ReadName(rec.offName, rec.nameLen, rec.nameLen2, "application name", &app.name))
                return std::nullopt;
            appNames.push_back(NameIn(rec.offName, rec.nameLen));
            if (!ReadKeys(rec.offFirstKey, &app)) return std::nullopt;
            data.apps.push_back(std::move(app));
            off = rec.offNext;
        }
        if (auto twice = FirstTwice(appNames))
            return Fail("application \"" + std::string(*twice) + "\" twice");
        return data;
    }

    std::string why;

  private:
    std::nullopt_t Fail(std::string reason) {
        why = std::move(reason);
        return std::nullopt;
    }
    // Inside the file and past the header, which nothing may overlap.
    bool InFile(uint32_t off, size_t len) const {
        return off >= sizeof(FileHeader) && off <= bytes_.size() && len <= bytes_.size() - off;
    }
    // Every record is visited once at most, so a chain that loops back
    // (to itself or to any record seen before) ends the walk.
    bool Visit(uint32_t off, size_t len, const char* what) {
        if (!InFile(off, len)) {
            Fail(std::string(what) + " at " + std::to_string(off) + " outside the file");
            return false;
        }
        if (seen_[off]) {
            Fail(std::string(what) + " at " + std::to_string(off) + " reached twice (a loop)");
            return false;
        }
        seen_[off] = true;
        return true;
    }
    bool CheckLengths(uint16_t a, uint16_t b, const char* what) {
        if (a == b) return true;
        Fail(std::string(what) + ": its two lengths differ (" + std::to_string(a) + ", " + std::to_string(b) +
             ")");
        return false;
    }
    // A name that ReadName has checked, as it lies in the file (without
    // its NUL), for the duplicate checks.
    std::string_view NameIn(uint32_t off, uint16_t len) const {
        return {reinterpret_cast<const char*>(bytes_.data() + off), static_cast<size_t>(len - 1)};
    }
    bool ReadName(uint32_t off, uint16_t len, uint16_t len2, const char* what, std::string* out) {
        if (!CheckLengths(len, len2, what)) return false;
        if (len == 0 || !InFile(off, len)) {
            Fail(std::string(what) + " at " + std::to_string(off) + " outside the file");
            return false;
        }
        const auto* p = reinterpret_cast<const char*>(bytes_.data() + off);
        if (std::memchr(p, '\0', len) != p + len - 1) {
            Fail(std::string(what) + " at " + std::to_string(off) + " not a NUL-terminated text");
            return false;
        }
        out->assign(p, len - 1);
        return true;
    }
    bool ReadKeys(uint32_t off, ProfileApp* app) {
        std::vector<std::string_view> keyNames;
        while (off != 0) {
            if (!Visit(off, sizeof(KeyRecord), "key record")) return false;
            auto rec = ReadRecord<KeyRecord>(bytes_, off);
            ProfileKey key;
            if (!ReadName(rec.offName, rec.nameLen, rec.nameLen2, "key name", &key.name)) return false;
            if (!CheckLengths(rec.valueLen, rec.valueLen2, "value")) return false;
            // An empty value may sit at the very end of the file.
            if ((rec.valueLen != 0 || rec.offValue != 0) && !InFile(rec.offValue, rec.valueLen)) {
                Fail("value of \"" + key.name + "\" outside the file");
                return false;
            }
            keyNames.push_back(NameIn(rec.offName, rec.nameLen));
            key.value.assign(bytes_.begin() + rec.offValue, bytes_.begin() + rec.offValue + rec.valueLen);
            app->keys.push_back(std::move(key));
            off = rec.offNext;
        }
        if (auto twice = FirstTwice(keyNames)) {
            Fail("key \"" + std::string(*twice) + "\" twice in \"" + app->name + "\"");
            return false;
        }
        return true;
    }

    std::span<const uint8_t> bytes_;
    // One bit per byte of the file: the records visited, by their offset.
    std::vector<bool> seen_;
};

class Writer {
  public:
    template <class Record>
    void Put(const Record& r) {
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        out.insert(out.end(), p, p + sizeof r);
    }
    void PutName(std::string_view name) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    void PutBytes(std::span<const uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
    uint32_t Here() const { return static_cast<uint32_t>(out.size()); }
    template <class Record>
    void Patch(uint32_t off, const Record& r) {
        std::memcpy(out.data() + off, &r, sizeof r);
    }

    std::vector<uint8_t> out;
};

bool NameFits(std::string_view name) {
    return name.size() <= kMaxNameLen && name.find('\0') == std::string_view::npos;
}

}  // namespace

ProfileApp* ProfileData::FindApp(std::string_view app) {
    auto it = std::find_if(apps.begin(), apps.end(), [&](const ProfileApp& a) { return a.name == app; });
    return it == apps.end() ? nullptr : &*it;
}

const ProfileApp* ProfileData::FindApp(std::string_view app) const {
    return const_cast<ProfileData*>(this)->FindApp(app);
}

const ProfileKey* ProfileData::FindKey(std::string_view app, std::string_view key) const {
    const ProfileApp* a = FindApp(app);
    if (!a) return nullptr;
    auto it =
        std::find_if(a->keys.begin(), a->keys.end(), [&](const ProfileKey& k) { return k.name == key; });
    return it == a->keys.end() ? nullptr : &*it;
}

bool ProfileData::Fits(std::string_view app, std::string_view key, std::span<const uint8_t> value) {
    return NameFits(app) && NameFits(key) && value.size() <= kMaxValueLen;
}

bool ProfileData::Set(std::string_view app, std::string_view key, std::span<const uint8_t> value) {
    if (!Fits(app, key, value)) return false;
    ProfileApp* a = FindApp(app);
    if (!a) {
        apps.push_back(ProfileApp{std::string(app), {}});
        a = &apps.back();
    }
    for (auto& k : a->keys) {
        if (k.name == key) {
            k.value.assign(value.begin(), value.end());
            return true;
        }
    }
    a->keys.push_back(ProfileKey{std::string(key), {value.begin(), value.end()}});
    return true;
}

bool ProfileData::RemoveKey(std::string_view app, std::string_view key) {
    ProfileApp* a = FindApp(app);
    if (!a) return false;
    auto it =
        std::find_if(a->keys.begin(), a->keys.end(), [&](const ProfileKey& k) { return k.name == key; });
    if (it == a->keys.end()) return false;
    a->keys.erase(it);
    if (a->keys.empty()) RemoveApp(app);
    return true;
}

bool ProfileData::RemoveApp(std::string_view app) {
    auto it = std::find_if(apps.begin(), apps.end(), [&](const ProfileApp& a) { return a.name == app; });
    if (it == apps.end()) return false;
    apps.erase(it);
    return true;
}

std::optional<ProfileData> ParseProfile(std::span<const uint8_t> bytes, std::string* why) {
    Parser parser(bytes);
    auto data = parser.Run();
    if (!data && why) *why = parser.why;
    return data;
}

std::optional<std::vector<uint8_t>> SerializeProfile(const ProfileData& data) {
    uint64_t total = sizeof(FileHeader);
    for (const auto& app : data.apps) {
        total += sizeof(AppRecord) + app.name.size() + 1;
        for (const auto& key : app.keys) total += sizeof(KeyRecord) + key.name.size() + 1 + key.value.size();
    }
    if (total > UINT32_MAX) return std::nullopt;

    Writer w;
    w.out.reserve(total);
    FileHeader hdr{kSignature, 0, static_cast<uint32_t>(total), 0, 0};
    w.Put(hdr);
    uint32_t prevApp = 0;
    for (const auto& app : data.apps) {
        const uint32_t appOff = w.Here();
        if (prevApp == 0) {
            hdr.offFirstApp = appOff;
            w.Patch(0, hdr);
        } else {
            auto prev = ReadRecord<AppRecord>(w.out, prevApp);
            prev.offNext = appOff;
            w.Patch(prevApp, prev);
        }
        const auto nameLen = static_cast<uint16_t>(app.name.size() + 1);
        AppRecord rec{0, 0, 0, nameLen, nameLen, appOff + static_cast<uint32_t>(sizeof(AppRecord))};
        w.Put(rec);
        w.PutName(app.name);
        uint32_t prevKey = 0;
        for (const auto& key : app.keys) {
            const uint32_t keyOff = w.Here();
            if (prevKey == 0) {
                rec.offFirstKey = keyOff;
                w.Patch(appOff, rec);
            } else {
                auto prev = ReadRecord<KeyRecord>(w.out, prevKey);
                prev.offNext = keyOff;
                w.Patch(prevKey, prev);
            }
            const auto keyLen = static_cast<uint16_t>(key.name.size() + 1);
            const auto valueLen = static_cast<uint16_t>(key.value.size());
            const uint32_t nameOff = keyOff + static_cast<uint32_t>(sizeof(KeyRecord));
            w.Put(KeyRecord{0, 0, keyLen, keyLen, nameOff, valueLen, valueLen, nameOff + keyLen});
            w.PutName(key.name);
            w.PutBytes(key.value);
            prevKey = keyOff;
        }
        prevApp = appOff;
    }
    return std::move(w.out);
}

}  // namespace os2::profile
