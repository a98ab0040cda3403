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
std::optional<std::string_view> FirstTwiceSorted(std::vector<std::string_view>& names) {
    std::sort(names.begin(), names.end());
    auto twice = std::adjacent_find(names.begin(), names.end());
    if (twice == names.end()) return std::nullopt;
    return *twice;
}

// 64-bit FNV-1a, its high bits folded into the low ones the table uses.
uint64_t NameHash(std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h ^ (h >> 32);
}

enum class Table { kMade, kTwice, kGaveUp };

// An open-addressing table of the positions of n names (a slot holds 0 or
// a position + 1), made by inserting them in order. kTwice when a name is
// found already there (*twice its position); kGaveUp when the names
// collide so often that the probes pass a few per name, so that no file
// can make this quadratic: the caller then sorts.
template <class NameAt>
Table MakeTable(size_t n, const NameAt& nameAt, std::vector<uint32_t>* table, size_t* twice) {
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    table->assign(size, 0);
    const size_t mask = size - 1;
    size_t probes = 8 * n + 16;
    for (size_t i = 0; i < n; ++i) {
        const std::string_view name = nameAt(i);
        size_t slot = NameHash(name) & mask;
        for (; (*table)[slot] != 0; slot = (slot + 1) & mask) {
            if (nameAt((*table)[slot] - 1) == name) {
                *twice = i;
                return Table::kTwice;
            }
            if (--probes == 0) {
                table->clear();
                return Table::kGaveUp;
            }
        }
        (*table)[slot] = static_cast<uint32_t>(i + 1);
    }
    return Table::kMade;
}

// A name of the list that occurs more than once, if any. A few names are
// compared pair by pair; more go through a table (a sort when it gives up).
template <class NameAt>
std::optional<std::string_view> FirstTwice(size_t n, const NameAt& nameAt, std::vector<uint32_t>* table) {
    if (n <= 8) {
        for (size_t i = 1; i < n; ++i)
            for (size_t j = 0; j < i; ++j)
                if (nameAt(i) == nameAt(j)) return nameAt(i);
        table->clear();
        return std::nullopt;
    }
    size_t twice = 0;
    switch (MakeTable(n, nameAt, table, &twice)) {
        case Table::kMade:
            return std::nullopt;
        case Table::kTwice:
            table->clear();
            return nameAt(twice);
        case Table::kGaveUp:
            break;
    }
    std::vector<std::string_view> names(n);
    for (size_t i = 0; i < n; ++i) names[i] = nameAt(i);
    return FirstTwiceSorted(names);
}

// Records in a chain from off, counted without looking at them further
// (the walk proper checks each), to size the lists before they are filled;
// no more than a file of this size can hold.
template <class Record>
size_t CountChain(std::span<const uint8_t> bytes, uint32_t off) {
    size_t n = 0;
    const size_t most = bytes.size() / sizeof(Record);
    while (off != 0 && n < most && off >= sizeof(FileHeader) && off <= bytes.size() - sizeof(Record)) {
        ++n;
        off = ReadRecord<Record>(bytes, off).offNext;
    }
    return n;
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
        data.apps.reserve(CountChain<AppRecord>(bytes_, hdr.offFirstApp));
        for (uint32_t off = hdr.offFirstApp; off != 0;) {
            if (!Visit(off, sizeof(AppRecord), "application record")) return std::nullopt;
            auto rec = ReadRecord<AppRecord>(bytes_, off);
            ProfileApp app;
            if (!ReadName(rec.offName, rec.nameLen, rec.nameLen2, "application name", &app.name))
                return std::nullopt;
            if (!ReadKeys(rec.offFirstKey, &app)) return std::nullopt;
            data.apps.push_back(std::move(app));
            off = rec.offNext;
        }
        if (std::string twice; !data.AppsUnique(&twice)) return Fail("application \"" + twice + "\" twice");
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
        app->keys.reserve(CountChain<KeyRecord>(bytes_, off));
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
            key.value.assign(bytes_.begin() + rec.offValue, bytes_.begin() + rec.offValue + rec.valueLen);
            app->keys.push_back(std::move(key));
            off = rec.offNext;
        }
        const auto& keys = app->keys;
        if (auto twice = FirstTwice(
                keys.size(), [&](size_t i) { return std::string_view(keys[i].name); }, &table_)) {
            Fail("key \"" + std::string(*twice) + "\" twice in \"" + app->name + "\"");
            return false;
        }
        return true;
    }

    std::span<const uint8_t> bytes_;
    // One bit per byte of the file: the records visited, by their offset.
    std::vector<bool> seen_;
    std::vector<uint32_t> table_;  // the key check's, kept between applications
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

namespace {
// Fewer applications are looked for one by one.
constexpr size_t kIndexFrom = 32;
}  // namespace

bool ProfileData::MakeIndex(std::string* twice) const {
    indexedApps_ = apps.size();
    size_t at = 0;
    const auto nameAt = [this](size_t i) { return std::string_view(apps[i].name); };
    const Table made = MakeTable(apps.size(), nameAt, &index_, &at);
    collided_ = made == Table::kGaveUp;
    if (made == Table::kTwice) {
        index_.clear();
        if (twice) *twice = apps[at].name;
        return false;
    }
    if (made == Table::kMade) return true;
    // Names that collide too often: a sort tells.
    std::vector<std::string_view> names(apps.size());
    for (size_t i = 0; i < apps.size(); ++i) names[i] = apps[i].name;
    if (auto dup = FirstTwiceSorted(names)) {
        if (twice) *twice = std::string(*dup);
        return false;
    }
    return true;
}

// After Set has put a new application last.
void ProfileData::AddToIndex() const {
    if (indexedApps_ + 1 != apps.size()) return DropIndex();
    if (index_.empty()) {
        // No table for fewer applications, and none again for names that
        // collided: those are looked for one by one.
        if (apps.size() < kIndexFrom || collided_) {
            indexedApps_ = apps.size();
            return;
        }
        return DropIndex();
    }
    // At half full the next lookup makes it anew, twice the size.
    if (2 * apps.size() > index_.size()) return DropIndex();
    const size_t mask = index_.size() - 1;
    size_t slot = NameHash(apps.back().name) & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<uint32_t>(apps.size());
    indexedApps_ = apps.size();
}

void ProfileData::DropIndex() const {
    index_.clear();
    indexedApps_ = SIZE_MAX;
    collided_ = false;
}

bool ProfileData::AppsUnique(std::string* twice) const {
    return MakeIndex(twice);
}

ProfileApp* ProfileData::FindApp(std::string_view app) {
    if (apps.size() >= kIndexFrom && indexedApps_ != apps.size()) MakeIndex(nullptr);
    if (apps.size() >= kIndexFrom && !index_.empty()) {
        const size_t mask = index_.size() - 1;
        for (size_t slot = NameHash(app) & mask; index_[slot] != 0; slot = (slot + 1) & mask) {
            ProfileApp& a = apps[index_[slot] - 1];
            if (a.name == app) return &a;
        }
        return nullptr;
    }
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
        AddToIndex();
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
    ProfileApp* found = FindApp(app);
    if (!found) return false;
    apps.erase(apps.begin() + (found - apps.data()));
    DropIndex();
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
