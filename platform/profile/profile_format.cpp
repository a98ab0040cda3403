#include "profile/profile_format.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace os2::profile {

static_assert(std::endian::native == std::endian::little,
              "the records are copied as they lie in the file, which is little-endian");

namespace {

// Copies because a record may lie at any offset, aligned or not. It checks no bounds: the caller
// must know that the whole record is inside the bytes.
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

uint64_t Load64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
uint64_t Load32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The halves of the 128-bit product folded into each other: every bit of
// either factor reaches the bits of the result.
uint64_t Fold(uint64_t a, uint64_t b) {
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// A name's hash, eight bytes a step. The last one to eight bytes are read
// as words inside the name, so nothing past its end is touched.
uint64_t NameHash(std::string_view name) {
    constexpr uint64_t kStep = 0xa0761d6478bd642full;
    constexpr uint64_t kLast = 0xe7037ed1a0b428dbull;
    const char* p = name.data();
    size_t n = name.size();
    uint64_t h = 0x8ebc6af09c88c6e3ull ^ n;
    for (; n > 8; p += 8, n -= 8) h = Fold(h ^ Load64(p), kStep);
    uint64_t last = 0;
    if (n >= 4) {
        last = (Load32(p) << 32) | Load32(p + n - 4);
    } else if (n > 0) {
        last = (uint64_t{uint8_t(p[0])} << 16) | (uint64_t{uint8_t(p[n / 2])} << 8) | uint8_t(p[n - 1]);
    }
    return Fold(h ^ last, kLast);
}

// Whether a text holds a NUL, eight bytes a step: a word has a zero byte
// exactly when this leaves a bit set.
uint64_t ZeroBytes(uint64_t w) {
    return (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
}
bool HasNul(std::string_view text) {
    const char* p = text.data();
    size_t n = text.size();
    uint64_t found = 0;
    for (; n >= 8; p += 8, n -= 8) found |= ZeroBytes(Load64(p));
    if (n >= 4) return found != 0 || ZeroBytes((Load32(p) << 32) | Load32(p + n - 4)) != 0;
    for (; n > 0; ++p, --n) found |= *p == '\0';
    return found != 0;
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
        return std::nullopt;
    }
    size_t twice = 0;
    switch (MakeTable(n, nameAt, table, &twice)) {
        case Table::kMade:
            return std::nullopt;
        case Table::kTwice:
            return nameAt(twice);
        case Table::kGaveUp:
            break;
    }
    std::vector<std::string_view> names(n);
    for (size_t i = 0; i < n; ++i) names[i] = nameAt(i);
    return FirstTwiceSorted(names);
}

// Records in a chain from off, counted without looking at them further
// (the walk proper checks each), to size a table before it is filled; no
// more than a file of this size can hold.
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

// A slot of the applications' table: the high half of the name's hash
// over the offset of the application's record (never 0, which is free).
constexpr uint64_t kHashHalf = 0xFFFFFFFF00000000ull;

// Lays the profile out into bytes of the size that Measure found.
class Writer final : public ProfileSink {
  public:
    explicit Writer(size_t total) : out(total) {
        Put(FileHeader{kSignature, 0, static_cast<uint32_t>(total), 0, 0});
    }
    void App(std::string_view name) override {
        const uint32_t appOff = Here();
        if (lastApp_ == 0) {
            Patch(offsetof(FileHeader, offFirstApp), appOff);
        } else {
            Patch(lastApp_ + offsetof(AppRecord, offNext), appOff);
        }
        const auto nameLen = static_cast<uint16_t>(name.size() + 1);
        Put(AppRecord{0, 0, 0, nameLen, nameLen, appOff + static_cast<uint32_t>(sizeof(AppRecord))});
        PutName(name);
        lastApp_ = appOff;
        lastKey_ = 0;
    }
    void Key(std::string_view name, std::span<const uint8_t> value) override {
        const uint32_t keyOff = Here();
        if (lastKey_ == 0) {
            Patch(lastApp_ + offsetof(AppRecord, offFirstKey), keyOff);
        } else {
            Patch(lastKey_ + offsetof(KeyRecord, offNext), keyOff);
        }
        const auto keyLen = static_cast<uint16_t>(name.size() + 1);
        const auto valueLen = static_cast<uint16_t>(value.size());
        const uint32_t nameOff = keyOff + static_cast<uint32_t>(sizeof(KeyRecord));
        Put(KeyRecord{0, 0, keyLen, keyLen, nameOff, valueLen, valueLen, nameOff + keyLen});
        PutName(name);
        PutBytes(value.data(), value.size());
        lastKey_ = keyOff;
    }

    std::vector<uint8_t> out;

  private:
    template <class Record>
    void Put(const Record& r) {
        PutBytes(&r, sizeof r);
    }
    // The NUL is there already: the bytes start cleared.
    void PutName(std::string_view name) {
        PutBytes(name.data(), name.size());
        ++at_;
    }
    void PutBytes(const void* p, size_t n) {
        if (n != 0) std::memcpy(out.data() + at_, p, n);
        at_ += n;
    }
    uint32_t Here() const { return static_cast<uint32_t>(at_); }
    void Patch(size_t off, uint32_t value) { std::memcpy(out.data() + off, &value, sizeof value); }

    size_t at_ = 0;
    uint32_t lastApp_ = 0;
    uint32_t lastKey_ = 0;
};

class Measure final : public ProfileSink {
  public:
    void App(std::string_view name) override { total += sizeof(AppRecord) + name.size() + 1; }
    void Key(std::string_view name, std::span<const uint8_t> value) override {
        total += sizeof(KeyRecord) + name.size() + 1 + value.size();
    }
    uint64_t total = sizeof(FileHeader);
};

// A NUL inside a name would make ReadName refuse the file when it is read back. An empty name is
// allowed: it is stored as its NUL alone.
bool NameFits(std::string_view name) {
    return name.size() <= kMaxNameLen && name.find('\0') == std::string_view::npos;
}

// From this size on the pages of a file's bytes are mapped at once.
constexpr size_t kMapFrom = 256 * 1024;

}  // namespace

FileBytes::FileBytes(size_t capacity) : capacity_(capacity) {
    if (capacity >= kMapFrom) {
        void* p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p != MAP_FAILED) {
            data_ = static_cast<uint8_t*>(p);
            mapped_ = true;
            return;
        }
    }
    data_ = new uint8_t[std::max<size_t>(capacity, 1)];
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        Free();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

FileBytes::~FileBytes() {
    Free();
}

void FileBytes::Free() {
    if (mapped_) {
        ::munmap(data_, capacity_);
    } else {
        delete[] data_;
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
    mapped_ = false;
}

FileBytes FileBytes::CopyOf(std::span<const uint8_t> bytes) {
    FileBytes copy(bytes.size());
    if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
    copy.SetSize(bytes.size());
    return copy;
}

// Every offset, length and name of the file is checked in one walk along
// its chains, which puts the names of the applications into the table on
// the way.
class CheckedProfile::Checker {
  public:
    explicit Checker(CheckedProfile& out) : out_(out), bytes_(out.bytes_.Bytes()) {}

    bool Run() {
        if (bytes_.size() < sizeof(FileHeader)) return Fail("shorter than the 20-byte header");
        if (bytes_.size() > UINT32_MAX) return Fail("larger than 32-bit offsets reach");
        auto hdr = ReadRecord<FileHeader>(bytes_, 0);
        if (hdr.signature != kSignature) return Fail("no profile signature");
        if (hdr.fileSize != bytes_.size())
            return Fail("size field " + std::to_string(hdr.fileSize) + " but the file has " +
                        std::to_string(bytes_.size()) + " bytes");
        out_.firstApp_ = hdr.offFirstApp;
        const size_t apps = CountChain<AppRecord>(bytes_, hdr.offFirstApp);
        // No record can be reached twice in a walk that finds each record
        // past the one before, as a file laid out in the order of its
        // chains has them. A file laid out otherwise is walked again with
        // a mark for each record visited.
        if (WalkApps(apps)) return true;
        if (!again_) return false;
        marks_.assign(bytes_.size(), false);
        return WalkApps(apps);
    }

    std::string why;

  private:
    // The reasons are put together out of the way of the checks, which
    // run for every record of the file.
    [[gnu::noinline, gnu::cold]] bool Fail(std::string reason) {
        why = std::move(reason);
        return false;
    }
    [[gnu::noinline, gnu::cold]] bool FailAt(const char* what, uint32_t off, const char* reason) {
        return Fail(std::string(what) + " at " + std::to_string(off) + reason);
    }
    [[gnu::noinline, gnu::cold]] bool FailLengths(const char* what, uint16_t a, uint16_t b) {
        return Fail(std::string(what) + ": its two lengths differ (" + std::to_string(a) + ", " +
                    std::to_string(b) + ")");
    }
    // Inside the file and past the header, which nothing may overlap.
    bool InFile(uint32_t off, size_t len) const {
        return off >= sizeof(FileHeader) && off <= bytes_.size() && len <= bytes_.size() - off;
    }
    // Every record is visited once at most, so a chain that loops back
    // (to itself or to any record seen before) ends the walk.
    bool Visit(uint32_t off, size_t len, const char* what) {
        if (!InFile(off, len)) return FailAt(what, off, " outside the file");
        if (marks_.empty()) {
            if (off <= last_) {
                again_ = true;
                return false;
            }
            last_ = off;
            return true;
        }
        if (marks_[off]) return FailAt(what, off, " reached twice (a loop)");
        marks_[off] = true;
        return true;
    }
    bool CheckLengths(uint16_t a, uint16_t b, const char* what) { return a == b || FailLengths(what, a, b); }
    bool CheckName(uint32_t off, uint16_t len, uint16_t len2, const char* what, std::string_view* out) {
        if (!CheckLengths(len, len2, what)) return false;
        if (len == 0 || !InFile(off, len)) return FailAt(what, off, " outside the file");
        const std::string_view text(reinterpret_cast<const char*>(bytes_.data() + off), len - 1u);
        if (bytes_[off + len - 1u] != 0 || HasNul(text))
            return FailAt(what, off, " not a NUL-terminated text");
        *out = text;
        return true;
    }

    bool WalkApps(size_t apps) {
        last_ = 0;
        size_t size = 16;
        while (4 * size < 5 * apps) size *= 2;
        std::vector<uint64_t>& table = out_.table_;
        table.assign(size, 0);
        out_.sorted_.clear();
        const size_t mask = size - 1;
        size_t probes = 8 * apps + 16;
        // The first name found twice is reported once the rest of the file
        // is known to be sound.
        std::optional<std::string_view> twice;
        struct Name {
            uint32_t app;
            std::string_view name;
            uint64_t hash;
        };
        const auto enter = [&](const Name& n) {
            if (twice || table.empty()) return;
            size_t slot = n.hash & mask;
            for (; table[slot] != 0; slot = (slot + 1) & mask) {
                const uint64_t e = table[slot];
                if ((e & kHashHalf) == (n.hash & kHashHalf) &&
                    out_.AppName(static_cast<uint32_t>(e)) == n.name) {
                    twice = n.name;
                    return;
                }
                if (--probes == 0) {
                    table.clear();
                    return;
                }
            }
            table[slot] = (n.hash & kHashHalf) | n.app;
        };
        // Each name goes into the table one application late: the slot
        // it hashes to is fetched meanwhile, while the next one is checked.
        std::optional<Name> waiting;
        size_t count = 0;
        for (uint32_t off = out_.firstApp_; off != 0;) {
            if (!Visit(off, sizeof(AppRecord), "application record")) return false;
            const auto rec = ReadRecord<AppRecord>(bytes_, off);
            std::string_view name;
            if (!CheckName(rec.offName, rec.nameLen, rec.nameLen2, "application name", &name)) return false;
            const uint64_t hash = NameHash(name);
            if (!table.empty()) __builtin_prefetch(table.data() + (hash & mask));
            if (!CheckKeys(rec.offFirstKey, name)) return false;
            if (waiting) enter(*waiting);
            waiting = Name{off, name, hash};
            ++count;
            off = rec.offNext;
        }
        if (waiting) enter(*waiting);
        out_.appCount_ = count;
        if (!twice && table.empty()) {
            // Names that collide too often for a table: a sort tells, and
            // lookups go through the sorted list.
            std::vector<uint32_t>& sorted = out_.sorted_;
            sorted.reserve(count);
            for (uint32_t off = out_.firstApp_; off != 0; off = out_.NextApp(off)) sorted.push_back(off);
            std::sort(sorted.begin(), sorted.end(),
                      [this](uint32_t a, uint32_t b) { return out_.AppName(a) < out_.AppName(b); });
            auto at = std::adjacent_find(sorted.begin(), sorted.end(), [this](uint32_t a, uint32_t b) {
                return out_.AppName(a) == out_.AppName(b);
            });
            if (at != sorted.end()) twice = out_.AppName(*at);
        }
        if (twice) return Fail("application \"" + std::string(*twice) + "\" twice");
        return true;
    }

    bool CheckKeys(uint32_t off, std::string_view app) {
        keys_.clear();
        while (off != 0) {
            if (!Visit(off, sizeof(KeyRecord), "key record")) return false;
            const auto rec = ReadRecord<KeyRecord>(bytes_, off);
            std::string_view name;
            if (!CheckName(rec.offName, rec.nameLen, rec.nameLen2, "key name", &name)) return false;
            if (!CheckLengths(rec.valueLen, rec.valueLen2, "value")) return false;
            // An empty value may sit at the very end of the file.
            if ((rec.valueLen != 0 || rec.offValue != 0) && !InFile(rec.offValue, rec.valueLen))
                return Fail("value of \"" + std::string(name) + "\" outside the file");
            keys_.push_back(off);
            off = rec.offNext;
        }
        const auto nameAt = [this](size_t i) { return out_.KeyName(keys_[i]); };
        if (auto twice = FirstTwice(keys_.size(), nameAt, &table_))
            return Fail("key \"" + std::string(*twice) + "\" twice in \"" + std::string(app) + "\"");
        return true;
    }

    CheckedProfile& out_;
    std::span<const uint8_t> bytes_;
    // Without marks, the offset of the record visited last; again_ when a
    // record lay before it.
    uint32_t last_ = 0;
    bool again_ = false;
    // One bit per byte of the file: the records visited, by their offset.
    std::vector<bool> marks_;
    std::vector<uint32_t> keys_;   // the keys of the application being checked
    std::vector<uint32_t> table_;  // the key check's, kept between applications
};

std::shared_ptr<const CheckedProfile> CheckedProfile::Check(FileBytes bytes, std::string* why) {
    std::shared_ptr<CheckedProfile> checked(new CheckedProfile(std::move(bytes)));
    Checker checker(*checked);
    if (checker.Run()) return checked;
    if (why) *why = std::move(checker.why);
    return nullptr;
}

template <class Record>
Record CheckedProfile::At(uint32_t off) const {
    return ReadRecord<Record>(bytes_.Bytes(), off);
}

uint32_t CheckedProfile::NextApp(uint32_t app) const {
    return At<AppRecord>(app).offNext;
}

std::string_view CheckedProfile::AppName(uint32_t app) const {
    const auto rec = At<AppRecord>(app);
    return {reinterpret_cast<const char*>(bytes_.data() + rec.offName), rec.nameLen - 1u};
}

uint32_t CheckedProfile::FirstKey(uint32_t app) const {
    return At<AppRecord>(app).offFirstKey;
}

uint32_t CheckedProfile::NextKey(uint32_t key) const {
    return At<KeyRecord>(key).offNext;
}

std::string_view CheckedProfile::KeyName(uint32_t key) const {
    const auto rec = At<KeyRecord>(key);
    return {reinterpret_cast<const char*>(bytes_.data() + rec.offName), rec.nameLen - 1u};
}

std::span<const uint8_t> CheckedProfile::Value(uint32_t key) const {
    const auto rec = At<KeyRecord>(key);
    if (rec.valueLen == 0) return {};
    return {bytes_.data() + rec.offValue, rec.valueLen};
}

uint32_t CheckedProfile::FindApp(std::string_view name) const {
    if (!table_.empty()) {
        const uint64_t h = NameHash(name);
        const size_t mask = table_.size() - 1;
        for (size_t slot = h & mask; table_[slot] != 0; slot = (slot + 1) & mask) {
            const uint64_t e = table_[slot];
            const auto app = static_cast<uint32_t>(e);
            if ((e & kHashHalf) == (h & kHashHalf) && AppName(app) == name) return app;
        }
        return 0;
    }
    auto at = std::lower_bound(sorted_.begin(), sorted_.end(), name,
                               [this](uint32_t app, std::string_view n) { return AppName(app) < n; });
    return at != sorted_.end() && AppName(*at) == name ? *at : 0;
}

uint32_t CheckedProfile::FindKey(uint32_t app, std::string_view name) const {
    for (uint32_t key = FirstKey(app); key != 0; key = NextKey(key))
        if (KeyName(key) == name) return key;
    return 0;
}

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

ProfileApp& ProfileData::AddApp(ProfileApp app) {
    apps.push_back(std::move(app));
    AddToIndex();
    return apps.back();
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
    // Shares the one search; the non-const version changes nothing, so the cast does no harm.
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
    if (!a) a = &AddApp(ProfileApp{std::string(app), {}});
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
    // An application goes with its last key. The pointer a is dangling after this call.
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
    auto checked = CheckedProfile::Check(FileBytes::CopyOf(bytes), why);
    if (!checked) return std::nullopt;
    ProfileData data;
    data.apps.reserve(checked->AppCount());
    for (uint32_t app = checked->FirstApp(); app != 0; app = checked->NextApp(app)) {
        ProfileApp& a = data.apps.emplace_back();
        a.name = checked->AppName(app);
        for (uint32_t key = checked->FirstKey(app); key != 0; key = checked->NextKey(key)) {
            const auto value = checked->Value(key);
            a.keys.push_back(ProfileKey{std::string(checked->KeyName(key)), {value.begin(), value.end()}});
        }
    }
    return data;
}

std::optional<std::vector<uint8_t>> SerializeProfile(const std::function<void(ProfileSink&)>& each) {
    Measure measure;
    each(measure);
    if (measure.total > UINT32_MAX) return std::nullopt;
    Writer writer(measure.total);
    each(writer);
    return std::move(writer.out);
}

std::optional<std::vector<uint8_t>> SerializeProfile(const ProfileData& data) {
    return SerializeProfile([&data](ProfileSink& sink) {
        for (const auto& app : data.apps) {
            sink.App(app.name);
            for (const auto& key : app.keys) sink.Key(key.name, key.value);
        }
    });
}

}  // namespace os2::profile
