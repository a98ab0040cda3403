#include "kernel/ea.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "kernel/errmap.h"
#include "kernel/paths.h"

namespace os2::kernel {
namespace {

constexpr std::string_view kUserPrefix = "user.";
constexpr ULONG kListHeader = 4;  // cbList
constexpr ULONG kFeaHeader = 8;   // oNextEntryOffset, fEA, cbName, cbValue
constexpr ULONG kGeaHeader = 5;   // oNextEntryOffset, cbName
constexpr ULONG kMaxValue = 0xFFFF;

ULONG Get32(const BYTE* p) {
    ULONG v;
    std::memcpy(&v, p, 4);
    return v;
}
USHORT Get16(const BYTE* p) {
    USHORT v;
    std::memcpy(&v, p, 2);
    return v;
}
void Put32(BYTE* p, ULONG v) {
    std::memcpy(p, &v, 4);
}
void Put16(BYTE* p, USHORT v) {
    std::memcpy(p, &v, 2);
}

ULONG Align4(ULONG n) {
    return (n + 3) & ~3u;
}

bool IsNotSupported(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP;
}

// The characters the system refuses in an EA name (those refused in file
// names, and control characters).
bool IsValidEaName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || std::strchr("\\/:*?\"<>|,+=;[]", c) != nullptr) return false;
    }
    return true;
}

std::string UpperAscii(std::string_view s) {
    std::string u(s);
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return u;
}

std::string XattrName(std::string_view eaName) {
    return std::string(kUserPrefix) + Latin1ToUtf8(UpperAscii(eaName));
}

// The EA name of an xattr, or nullopt for xattrs that are no EA of ours.
std::optional<std::string> EaNameOf(std::string_view xattr) {
    if (xattr.substr(0, kUserPrefix.size()) != kUserPrefix) return std::nullopt;
    std::string ea = Utf8ToLatin1(xattr.substr(kUserPrefix.size()));
    if (!IsValidEaName(ea) || XattrName(ea) != xattr) return std::nullopt;
    return ea;
}

// Thin wrappers so each operation works on a descriptor or a path.
ssize_t XList(const EaTarget& t, char* buf, size_t n) {
    return t.fd >= 0 ? ::flistxattr(t.fd, buf, n) : ::listxattr(t.path, buf, n);
}
ssize_t XGet(const EaTarget& t, const std::string& name, void* buf, size_t n) {
    return t.fd >= 0 ? ::fgetxattr(t.fd, name.c_str(), buf, n) : ::getxattr(t.path, name.c_str(), buf, n);
}
int XSet(const EaTarget& t, const std::string& name, const void* buf, size_t n) {
    return t.fd >= 0 ? ::fsetxattr(t.fd, name.c_str(), buf, n, 0)
                     : ::setxattr(t.path, name.c_str(), buf, n, 0);
}
int XRemove(const EaTarget& t, const std::string& name) {
    return t.fd >= 0 ? ::fremovexattr(t.fd, name.c_str()) : ::removexattr(t.path, name.c_str());
}

// The OS/2 code of an xattr call's failure.
APIRET XattrError(const EaTarget& t, int err) {
    return ErrnoToOs2(err, "extended attributes", t.path ? t.path : "");
}

// The names of all xattrs; an empty list where the file system has none.
APIRET ListXattrs(const EaTarget& t, std::vector<std::string>* names) {
    names->clear();
    for (;;) {
        ssize_t n = XList(t, nullptr, 0);
        if (n < 0) return IsNotSupported(errno) ? NO_ERROR : XattrError(t, errno);
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        ssize_t got = XList(t, buf.data(), static_cast<size_t>(n));
        if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
        if (got < 0) return IsNotSupported(errno) ? NO_ERROR : XattrError(t, errno);
        for (size_t i = 0; i < static_cast<size_t>(got);) {
            std::string name(buf.data() + i);
            i += name.size() + 1;
            names->push_back(std::move(name));
        }
        return NO_ERROR;
    }
}

// The value of an xattr; nullopt (and NO_ERROR) when it is absent.
APIRET GetXattr(const EaTarget& t, const std::string& name, std::optional<std::vector<BYTE>>* value) {
    value->reset();
    for (;;) {
        ssize_t n = XGet(t, name, nullptr, 0);
        if (n < 0) {
            if (errno == ENODATA || IsNotSupported(errno)) return NO_ERROR;
            return XattrError(t, errno);
        }
        std::vector<BYTE> buf(static_cast<size_t>(n));
        ssize_t got = XGet(t, name, buf.data(), buf.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) {
            if (errno == ENODATA) return NO_ERROR;
            return XattrError(t, errno);
        }
        buf.resize(static_cast<size_t>(got));
        *value = std::move(buf);
        return NO_ERROR;
    }
}

// One FEA2 of a caller's list, checked to lie inside it.
struct FeaEntry {
    BYTE flags;
    std::string name;
    const BYTE* value;
    USHORT cbValue;
};

// Walks a caller's FEA2LIST or GEA2LIST within its own cbList. For each
// entry, sizeOf(entry) gives the entry's size from its header (headerSize
// bytes, known to be inside) and take(entry, name) keeps it;
// every entry's name must be terminated, in bounds and valid. *oError is
// the offset of a bad entry.
template <class SizeOf, class Take>
APIRET WalkList(const void* list, ULONG headerSize, ULONG nameAt, ULONG cbNameAt, SizeOf sizeOf, Take take,
                ULONG* oError) {
    const auto* base = static_cast<const BYTE*>(list);
    ULONG cbList = Get32(base);
    if (cbList < kListHeader) return ERROR_EA_LIST_INCONSISTENT;
    uint64_t off = kListHeader;
    while (off < cbList) {
        *oError = static_cast<ULONG>(off);
        if (off + headerSize > cbList) return ERROR_EA_LIST_INCONSISTENT;
        const BYTE* e = base + off;
        BYTE cbName = e[cbNameAt];
        uint64_t size = sizeOf(e);
        if (off + size > cbList) return ERROR_EA_LIST_INCONSISTENT;
        const char* name = reinterpret_cast<const char*>(e + nameAt);
        if (name[cbName] != '\0' || std::memchr(name, '\0', cbName) != nullptr) return ERROR_INVALID_EA_NAME;
        std::string_view nameView(name, cbName);
        if (!IsValidEaName(nameView)) return ERROR_INVALID_EA_NAME;
        take(e, nameView);
        ULONG next = Get32(e);
        if (next == 0) break;
        if (next < size) return ERROR_EA_LIST_INCONSISTENT;  // entries may not overlap
        off += next;
    }
    *oError = 0;
    return NO_ERROR;
}

APIRET ParseFeaList(const FEA2LIST* list, std::vector<FeaEntry>* out, ULONG* oError) {
    // FEA2: oNextEntryOffset, fEA, cbName, cbValue, name + NUL, value
    auto sizeOf = [](const BYTE* e) { return uint64_t{kFeaHeader} + e[5] + 1u + Get16(e + 6); };
    auto take = [out](const BYTE* e, std::string_view name) {
        out->push_back({e[4], std::string(name), e + kFeaHeader + name.size() + 1, Get16(e + 6)});
    };
    return WalkList(list, kFeaHeader, kFeaHeader, 5, sizeOf, take, oError);
}

APIRET ParseGeaList(const GEA2LIST* list, std::vector<std::string>* out, ULONG* oError) {
    // GEA2: oNextEntryOffset, cbName, name + NUL
    auto sizeOf = [](const BYTE* e) { return uint64_t{kGeaHeader} + e[4] + 1u; };
    auto take = [out](const BYTE*, std::string_view name) { out->emplace_back(name); };
    return WalkList(list, kGeaHeader, kGeaHeader, 4, sizeOf, take, oError);
}

// Appends one FEA2 to a list being built; the previous entry's offset is
// set to reach it.
void AppendFea(std::vector<BYTE>* list, size_t* lastEntry, std::string_view name,
               const std::vector<BYTE>* value) {
    if (*lastEntry != 0) {
        ULONG gap = static_cast<ULONG>(list->size() - *lastEntry);
        ULONG aligned = Align4(gap);
        list->resize(*lastEntry + aligned, 0);
        Put32(list->data() + *lastEntry, aligned);
    }
    size_t at = list->size();
    USHORT cbValue = value ? static_cast<USHORT>(value->size()) : 0;
    list->resize(at + kFeaHeader + name.size() + 1 + cbValue, 0);
    BYTE* e = list->data() + at;
    e[4] = 0;
    e[5] = static_cast<BYTE>(name.size());
    Put16(e + 6, cbValue);
    std::memcpy(e + kFeaHeader, name.data(), name.size());
    if (cbValue) std::memcpy(e + kFeaHeader + name.size() + 1, value->data(), cbValue);
    *lastEntry = at;
}

}  // namespace

APIRET EaListSize(const EaTarget& t, ULONG* cbList) {
    std::vector<std::string> names;
    APIRET rc = ListXattrs(t, &names);
    if (rc != NO_ERROR) return rc;
    uint64_t total = kListHeader;
    for (const std::string& x : names) {
        std::optional<std::string> ea = EaNameOf(x);
        if (!ea) continue;
        std::optional<std::vector<BYTE>> value;
        rc = GetXattr(t, x, &value);
        if (rc != NO_ERROR) return rc;
        if (!value || value->size() > kMaxValue) continue;
        total += Align4(kFeaHeader + static_cast<ULONG>(ea->size()) + 1 + static_cast<ULONG>(value->size()));
    }
    *cbList = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(total);
    return NO_ERROR;
}

APIRET EaQuery(const EaTarget& t, EAOP2* op) {
    if (op == nullptr || op->fpGEA2List == nullptr || op->fpFEA2List == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> wanted;
    APIRET rc = ParseGeaList(op->fpGEA2List, &wanted, &op->oError);
    if (rc != NO_ERROR) return rc;

    std::vector<BYTE> list(kListHeader, 0);
    size_t lastEntry = 0;
    for (const std::string& name : wanted) {
        std::optional<std::vector<BYTE>> value;
        rc = GetXattr(t, XattrName(name), &value);
        if (rc != NO_ERROR) return rc;
        if (value && value->size() > kMaxValue) return ERROR_EA_FILE_CORRUPT;
        // An absent EA comes back with its name and no value.
        AppendFea(&list, &lastEntry, UpperAscii(name), value ? &*value : nullptr);
    }
    auto* out = reinterpret_cast<BYTE*>(op->fpFEA2List);
    ULONG capacity = Get32(out);
    if (list.size() > capacity) return ERROR_BUFFER_OVERFLOW;
    Put32(list.data(), static_cast<ULONG>(list.size()));
    std::memcpy(out, list.data(), list.size());
    return NO_ERROR;
}

APIRET EaSet(const EaTarget& t, EAOP2* op, EaUndo* undo) {
    if (op == nullptr || op->fpFEA2List == nullptr) return ERROR_INVALID_PARAMETER;
    std::vector<FeaEntry> entries;
    // The whole list is checked before anything changes.
    APIRET rc = ParseFeaList(op->fpFEA2List, &entries, &op->oError);
    if (rc != NO_ERROR) return rc;
    EaUndo local;
    EaUndo& changed = undo ? *undo : local;
    changed.before.clear();
    auto failed = [&](APIRET err) {
        EaRestore(t, changed);
        changed.before.clear();
        return err;
    };
    for (const FeaEntry& e : entries) {
        std::string x = XattrName(e.name);
        std::optional<std::vector<BYTE>> before;
        rc = GetXattr(t, x, &before);
        if (rc != NO_ERROR) return failed(rc);
        if (e.cbValue == 0) {
            if (XRemove(t, x) != 0 && errno != ENODATA) {
                return failed(IsNotSupported(errno) ? ERROR_EAS_NOT_SUPPORTED : XattrError(t, errno));
            }
        } else if (XSet(t, x, e.value, e.cbValue) != 0) {
            // A value larger than the file system keeps for one xattr is
            // "no room for it", as a full EA area is on the system.
            if (errno == E2BIG) return failed(ERROR_DISK_FULL);
            return failed(IsNotSupported(errno) ? ERROR_EAS_NOT_SUPPORTED : XattrError(t, errno));
        }
        changed.before.emplace_back(std::move(x), std::move(before));
    }
    return NO_ERROR;
}

void EaRestore(const EaTarget& t, const EaUndo& undo) {
    for (auto it = undo.before.rbegin(); it != undo.before.rend(); ++it) {
        const auto& [name, value] = *it;
        if (value) {
            XSet(t, name, value->data(), value->size());
        } else {
            XRemove(t, name);
        }
    }
}

APIRET EaCopyAll(int srcFd, int dstFd) {
    EaTarget src{srcFd, nullptr};
    EaTarget dst{dstFd, nullptr};
    std::vector<std::string> names;
    APIRET rc = ListXattrs(dst, &names);
    if (rc != NO_ERROR) return rc;
    for (const std::string& x : names) {
        if (EaNameOf(x)) XRemove(dst, x);
    }
    rc = ListXattrs(src, &names);
    if (rc != NO_ERROR) return rc;
    for (const std::string& x : names) {
        if (!EaNameOf(x)) continue;
        std::optional<std::vector<BYTE>> value;
        rc = GetXattr(src, x, &value);
        if (rc != NO_ERROR) return rc;
        if (!value) continue;
        if (XSet(dst, x, value->data(), value->size()) != 0) {
            return IsNotSupported(errno) ? ERROR_EAS_NOT_SUPPORTED : XattrError(dst, errno);
        }
    }
    return NO_ERROR;
}

}  // namespace os2::kernel
