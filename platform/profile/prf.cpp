// The Prf* calls over the shared profile store.
//
// Texts are 8-bit bytes and pass through unconverted; application and key
// names compare exactly (case counts). Every call given a handle that is
// not open answers FALSE, 0 or the default and touches nothing.
#include "os2/prf.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "kernel/paths.h"
#include "profile/profile_store.h"

using os2::profile::LookupProfile;
using os2::profile::ProfileContent;

namespace {

// What a query finds: a value, or with a null application the list of
// application names, or with a null key the list of that application's
// key names (each with its NUL, and one more NUL at the end).
std::optional<std::vector<uint8_t>> QueryBytes(const ProfileContent& data, PCSZ app, PCSZ key) {
    std::vector<uint8_t> list;
    auto add = [&list](std::string_view name) {
        list.insert(list.end(), name.begin(), name.end());
        list.push_back(0);
    };
    if (app == nullptr) {
        data.EachApp(add);
    } else if (key == nullptr) {
        if (!data.EachKey(app, [&add](std::string_view name, std::span<const uint8_t>) { add(name); }))
            return std::nullopt;
    } else {
        auto value = data.Find(app, key);
        if (!value) return std::nullopt;
        return std::vector<uint8_t>(value->begin(), value->end());
    }
    list.push_back(0);
    return list;
}

std::optional<std::vector<uint8_t>> Query(HINI hini, PCSZ app, PCSZ key) {
    auto profile = LookupProfile(hini);
    if (!profile) return std::nullopt;
    std::lock_guard lock(profile->mu);
    return QueryBytes(profile->data, app, key);
}

// The stored text of a value: up to its first NUL, or all of it when a
// binary value has none. A value of no bytes (which the format allows and
// other writers leave) holds no text at all: read as text or as a number
// it counts as missing, and the caller's default stands.
std::optional<std::string_view> AsText(const std::optional<std::vector<uint8_t>>& value) {
    if (!value || value->empty()) return std::nullopt;
    const char* p = reinterpret_cast<const char*>(value->data());
    size_t n = value->size();
    const void* nul = std::memchr(p, '\0', n);
    return std::string_view{p, nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : n};
}
// The text lies in the value: a temporary would leave it dangling.
std::optional<std::string_view> AsText(std::optional<std::vector<uint8_t>>&&) = delete;

BOOL WriteValue(HINI hini, PCSZ app, PCSZ key, const void* data, size_t len) {
    if (app == nullptr) return FALSE;
    using enum os2::profile::PendingChange::Kind;
    // In the copy that every handle reads at once; on disk when the handle
    // is closed.
    if (key == nullptr) return os2::profile::ChangeProfile(hini, kRemoveApp, app, {}, {}) ? TRUE : FALSE;
    if (data == nullptr || len == 0)
        return os2::profile::ChangeProfile(hini, kRemoveKey, app, key, {}) ? TRUE : FALSE;
    return os2::profile::ChangeProfile(hini, kSet, app, key, {static_cast<const uint8_t*>(data), len})
               ? TRUE
               : FALSE;
}

}  // namespace

HINI PrfOpenProfile(HAB /*hab: any anchor block will do*/, PCSZ pszFileName) {
    if (pszFileName == nullptr || *pszFileName == '\0') return 0;
    auto linuxPath = os2::kernel::MapPathToLinux(pszFileName);
    if (!linuxPath) return 0;
    return os2::profile::OpenProfileHandle(*linuxPath);
}

BOOL PrfCloseProfile(HINI hini) {
    return os2::profile::CloseProfileHandle(hini) ? TRUE : FALSE;
}

ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax) {
    if (pBuffer == nullptr || cchBufferMax == 0) return 0;
    char* out = static_cast<char*>(pBuffer);
    out[0] = '\0';
    if (pszApp == nullptr || pszKey == nullptr) return 0;
    auto profile = LookupProfile(hini);
    if (!profile) return 0;
    std::unique_lock lock(profile->mu);
    auto value = QueryBytes(profile->data, pszApp, pszKey);
    lock.unlock();
    std::string_view text = AsText(value).value_or(pszDefault ? pszDefault : "");
    size_t n = std::min<size_t>(text.size(), cchBufferMax - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<ULONG>(n + 1);
}

LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault) {
    if (pszApp == nullptr || pszKey == nullptr) return sDefault;
    auto value = Query(hini, pszApp, pszKey);
    auto stored = AsText(value);
    if (!stored) return sDefault;
    // Like atol: leading blanks, a sign, digits; anything else reads as 0.
    std::string_view text = *stored;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc::result_out_of_range)
        return (!text.empty() && text.front() == '-') ? INT32_MIN : INT32_MAX;
    if (ec != std::errc{}) return 0;
    return static_cast<LONG>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen) {
    if (pulReqLen == nullptr) return FALSE;
    *pulReqLen = 0;
    auto value = Query(hini, pszApp, pszKey);
    if (!value) return FALSE;
    *pulReqLen = static_cast<ULONG>(value->size());
    return TRUE;
}

BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBuffLen) {
    if (pulBuffLen == nullptr || (pBuffer == nullptr && *pulBuffLen != 0)) return FALSE;
    auto value = Query(hini, pszApp, pszKey);
    if (!value) {
        *pulBuffLen = 0;
        return FALSE;
    }
    // A buffer too small gets what fits, and the caller learns by FALSE
    // that the value is longer than what *pulBuffLen now says.
    size_t n = std::min<size_t>(value->size(), *pulBuffLen);
    if (n) std::memcpy(pBuffer, value->data(), n);
    *pulBuffLen = static_cast<ULONG>(n);
    return n == value->size() ? TRUE : FALSE;
}

BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cchDataLen) {
    return WriteValue(hini, pszApp, pszKey, pData, cchDataLen);
}

BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
    return WriteValue(hini, pszApp, pszKey, pszData, pszData ? std::strlen(pszData) + 1 : 0);
}
