// The binary OS/2 profile format, in memory and on disk.
//
// Little-endian and packed; every offset is absolute from the start of
// the file; names are stored with their NUL and their lengths count it;
// every 16-bit length is stored twice. The parser trusts nothing of a
// file: it is the one gate between outside bytes and the profile store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os2::profile {

#pragma pack(push, 1)
struct FileHeader {
    uint32_t signature;    // kSignature
    uint32_t offFirstApp;  // 0: no application
    uint32_t fileSize;     // the whole file, in bytes
    uint32_t reserved1;    // 0
    uint32_t reserved2;    // 0
};
struct AppRecord {
    uint32_t offNext;      // next application, 0: last
    uint32_t offFirstKey;  // 0: no key
    uint32_t reserved;     // 0
    uint16_t nameLen;      // with the NUL
    uint16_t nameLen2;     // the same again
    uint32_t offName;
};
struct KeyRecord {
    uint32_t offNext;   // next key of the same application, 0: last
    uint32_t reserved;  // 0
    uint16_t nameLen;   // with the NUL
    uint16_t nameLen2;
    uint32_t offName;
    uint16_t valueLen;  // the bytes as written
    uint16_t valueLen2;
    uint32_t offValue;
};
#pragma pack(pop)

static_assert(sizeof(FileHeader) == 20);
static_assert(sizeof(AppRecord) == 20);
static_assert(sizeof(KeyRecord) == 24);
static_assert(offsetof(AppRecord, nameLen) == 12 && offsetof(AppRecord, offName) == 16);
static_assert(offsetof(KeyRecord, nameLen) == 8 && offsetof(KeyRecord, offName) == 12);
static_assert(offsetof(KeyRecord, valueLen) == 16 && offsetof(KeyRecord, offValue) == 20);

constexpr uint32_t kSignature = 0xFFFFFFFFu;
// Lengths are 16-bit and a name's counts its NUL.
constexpr size_t kMaxValueLen = 0xFFFF;
constexpr size_t kMaxNameLen = 0xFFFF - 1;

struct ProfileKey {
    std::string name;            // without the NUL
    std::vector<uint8_t> value;  // exactly the bytes written
    bool operator==(const ProfileKey&) const = default;
};
struct ProfileApp {
    std::string name;
    std::vector<ProfileKey> keys;  // in file order; new keys go last
    bool operator==(const ProfileApp&) const = default;
};
// The whole content of one profile file. Names compare exactly.
struct ProfileData {
    std::vector<ProfileApp> apps;  // in file order; new applications go last
    bool operator==(const ProfileData& other) const { return apps == other.apps; }

    ProfileApp* FindApp(std::string_view app);
    const ProfileApp* FindApp(std::string_view app) const;
    const ProfileKey* FindKey(std::string_view app, std::string_view key) const;
    // Whether Set takes these: names and values the format can hold.
    static bool Fits(std::string_view app, std::string_view key, std::span<const uint8_t> value);
    // Fails (false) only for what does not fit.
    bool Set(std::string_view app, std::string_view key, std::span<const uint8_t> value);
    // Removing the last key of an application removes the application.
    // True when something was removed.
    bool RemoveKey(std::string_view app, std::string_view key);
    bool RemoveApp(std::string_view app);
    // False when an application occurs twice, its name then in *twice.
    // Makes FindApp's table on the way.
    bool AppsUnique(std::string* twice = nullptr) const;
    // Puts an application last whose name is not there yet.
    ProfileApp& AddApp(ProfileApp app);

  private:
    // FindApp's table of the applications by the hash of their names, for
    // a profile of many: open addressing, a slot holds 0 or a position + 1.
    // Made by AppsUnique or by the first lookup after apps changed in size,
    // kept up to date by Set, dropped by a removal. Names whose hashes
    // collide too often for a table are looked for one by one.
    bool MakeIndex(std::string* twice) const;
    void AddToIndex() const;
    void DropIndex() const;
    mutable std::vector<uint32_t> index_;    // empty: none
    mutable size_t indexedApps_ = SIZE_MAX;  // apps.size() that index_ was made for (SIZE_MAX: none)
    mutable bool collided_ = false;          // the last table was given up
};

// Memory for a file's bytes. A large file's pages are all mapped at once
// when it is made, which costs much less than a fault for each page as
// the bytes are read into it.
class FileBytes {
  public:
    FileBytes() = default;
    // Room for capacity bytes, their content undefined; size() is 0.
    explicit FileBytes(size_t capacity);
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    static FileBytes CopyOf(std::span<const uint8_t> bytes);

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    void SetSize(size_t size) { size_ = size <= capacity_ ? size : capacity_; }
    std::span<const uint8_t> Bytes() const { return {data_, size_}; }

  private:
    void Free();
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    bool mapped_ = false;
};

// The bytes of a profile file that passed every check, kept as they are:
// names and values are read where they lie in them, and applications and
// keys are given by the offsets of their records. Never changed once
// made, so any number of contents made from one file share it.
class CheckedProfile {
  public:
    // The profile in bytes, or null with the reason in *why when they are
    // not a whole, sound profile (0 bytes included): the one gate between
    // outside bytes and the profile store.
    static std::shared_ptr<const CheckedProfile> Check(FileBytes bytes, std::string* why = nullptr);

    // Applications in file order by the offsets of their records; 0 ends.
    uint32_t FirstApp() const { return firstApp_; }
    uint32_t NextApp(uint32_t app) const;
    std::string_view AppName(uint32_t app) const;
    // The keys of an application in file order, likewise.
    uint32_t FirstKey(uint32_t app) const;
    uint32_t NextKey(uint32_t key) const;
    std::string_view KeyName(uint32_t key) const;
    std::span<const uint8_t> Value(uint32_t key) const;
    // 0 when there is none of that name.
    uint32_t FindApp(std::string_view name) const;
    uint32_t FindKey(uint32_t app, std::string_view name) const;
    size_t AppCount() const { return appCount_; }

  private:
    class Checker;
    explicit CheckedProfile(FileBytes bytes) : bytes_(std::move(bytes)) {}
    template <class Record>
    Record At(uint32_t off) const;

    FileBytes bytes_;
    uint32_t firstApp_ = 0;
    size_t appCount_ = 0;
    // FindApp's table: open addressing, a slot holds 0 or the 32 high bits
    // of a name's hash over its application's offset.
    std::vector<uint64_t> table_;
    // Instead, when the names collide too often for a table: the offsets
    // of the applications in the order of their names.
    std::vector<uint32_t> sorted_;
};

// Receives a profile's applications and their keys in order: each
// application, then each of its keys.
class ProfileSink {
  public:
    virtual void App(std::string_view name) = 0;
    virtual void Key(std::string_view name, std::span<const uint8_t> value) = 0;

  protected:
    ~ProfileSink() = default;
};

// Parses a file's bytes. Anything that is not a whole, sound profile
// (a 0-byte file included) gives nullopt with the reason in *why.
std::optional<ProfileData> ParseProfile(std::span<const uint8_t> bytes, std::string* why = nullptr);
// The file's bytes: header, then each application record followed by its
// name and its keys, each key record followed by its name and value.
// nullopt when the whole would not fit the format's 32-bit offsets.
std::optional<std::vector<uint8_t>> SerializeProfile(const ProfileData& data);
// The same of the profile that each gives to the sink, which it does once
// to measure the whole and once to write it.
std::optional<std::vector<uint8_t>> SerializeProfile(const std::function<void(ProfileSink&)>& each);

}  // namespace os2::profile
