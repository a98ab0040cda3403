// Directory searches: DosFindFirst, DosFindNext, DosFindClose. A search
// reads the whole directory when it starts (outside any lock) and hands
// its entries out from that list; the table of searches is process-wide.
#include "kernel/find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kernel/errmap.h"
#include "kernel/fileinfo.h"
#include "kernel/paths.h"
#include "os2/dosfile.h"

using namespace os2::kernel;

namespace {

using Entry = FoundEntry;

// One running search: the complete sorted list, and the index of the first entry not yet handed
// out.
struct Search {
    std::vector<Entry> entries;
    size_t next = 0;
};

// Enough for every program; a leak of handles ends at this many.
constexpr size_t kMaxSearches = 4096;
// Entries with any of these attributes are shown only when the caller asks for them.
constexpr ULONG kSpecialAttributes = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

std::mutex gMu;
std::map<HDIR, Search> gSearches;  // guarded by gMu
// Used only under gMu as well, when DosFindFirst makes a new handle.
HDIR gNextHandle = HDIR_SYSTEM + 1;

// Works on single ISO-8859-1 bytes and not on the locale: 0xE9 becomes 0xC9. 0xDF and 0xFF stay,
// having no capital in that set.
unsigned char Upper(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    // The ISO-8859-1 letters à..þ, without the division sign.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    return c;
}

// '*' any run of characters, '?' exactly one, letters without regard to case.
bool Glob(std::string_view pat, std::string_view name) {
    // Remembers only the latest '*'. On a mismatch that star takes one more character and matching
    // resumes behind it. "*AB" against "AAB": the star first takes nothing, 'B' fails on the
    // second 'A', the star then takes one 'A' and the rest matches.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && (pat[p] == '?' || Upper(static_cast<unsigned char>(pat[p])) ==
                                                           Upper(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

// As the system matches: "*.*" (and "name.*") also take names without a dot.
bool Matches(std::string_view pat, std::string_view name) {
    if (Glob(pat, name)) return true;
    // "README.*" fails on "readme" for want of a dot, so it is tried again as "README". With "*.*"
    // the retry is "*", which takes every name.
    if (pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return Glob(pat.substr(0, pat.size() - 2), name);
    return false;
}

// The low byte of flAttribute says what may be shown, the next byte what an entry must have.
// 0x1010 allows directories and also demands the directory bit, so only directories pass.
bool Wanted(ULONG attr, ULONG flAttribute) {
    if (attr & kSpecialAttributes & ~flAttribute) return false;
    ULONG must = (flAttribute >> 8) & (FILE_READONLY | kSpecialAttributes | FILE_ARCHIVED);
    return (attr & must) == must;
}

// An inode number is unique only within its device, so both have to agree.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// Splits spec at its last separator, reads the directory, and leaves in out the sorted entries
// that pass both pattern and attributes. "C:\MP3\*.MP3" searches "C:\MP3" for "*.MP3". No match
// still returns NO_ERROR with an empty list.
APIRET os2::kernel::FindEntries(std::string_view spec, ULONG flAttribute, std::vector<FoundEntry>* out) {
    out->clear();
    size_t cut = spec.find_last_of("\\/");
    std::string dirPart;
    std::string_view pattern;
    if (cut != std::string_view::npos) {
        // The root keeps its separator: "C:\*" searches "C:\".
        dirPart = std::string(spec.substr(0, cut == 0 || (cut == 2 && spec[1] == ':') ? cut + 1 : cut));
        pattern = spec.substr(cut + 1);
    } else if (DriveLetterOf(spec)) {
        // A drive with no separator, as in "D:*.WAV", gives directory "D:" and pattern "*.WAV".
        dirPart = std::string(spec.substr(0, 2));
        pattern = spec.substr(2);
    } else {
        dirPart = "C:";
        pattern = spec;
    }
    APIRET rc = NO_ERROR;
    auto dir = MapPathToLinux(dirPart, &rc);
    // What is missing here is the directory to search, so it is reported as a path, not as a file.
    if (!dir) return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
    DIR* d = ::opendir(dir->c_str());
    if (!d) {
        int err = errno;
        return err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToOs2(err, "DosFindFirst", *dir);
    }
    struct stat self {
    }, root{};
    // Compared by identity and not by name, so the root is recognised by whatever path it was
    // reached. Its "." and ".." are then left out.
    bool isRoot = ::fstat(::dirfd(d), &self) == 0 && ::stat("/", &root) == 0 && SameFile(self, root);
    // Empty for the root, so that joining gives "/name" and not "//name".
    std::string base = *dir == "/" ? "" : *dir;
    while (const struct dirent* e = ::readdir(d)) {
        std::string_view raw = e->d_name;
        bool dots = raw == "." || raw == "..";
        if (dots && isRoot) continue;
        // A name the program could not write back is left out rather than
        // shown as another name.
        if (raw.find('\\') != std::string_view::npos) continue;
        auto name = Utf8ToLatin1Exact(raw);
        // The length limit leaves room for the terminating zero within CCHMAXPATHCOMP.
        if (!name || name->size() >= CCHMAXPATHCOMP || !Matches(pattern, *name)) continue;
        struct stat st {};
        // An entry that vanished since it was read, or a link whose target is gone, is skipped
        // without failing the search.
        if (::stat((base + "/" + std::string(raw)).c_str(), &st) != 0) continue;
        Entry entry;
        entry.name = std::move(*name);
        FillFileStatus(st, &entry.status);
        // Dot files count as hidden and so need FILE_HIDDEN in flAttribute; "." and ".." need only
        // FILE_DIRECTORY.
        if (!dots && entry.name.front() == '.') entry.status.attrFile |= FILE_HIDDEN;
        if (Wanted(entry.status.attrFile, flAttribute)) out->push_back(std::move(entry));
    }
    ::closedir(d);
    // Puts "." and ".." first, then sorts without regard to case. The exact name breaks ties
    // between names such as "a" and "A", so the result does not depend on the order readdir gives.
    auto key = [](const Entry& e) {
        int rank = e.name == "." ? 0 : e.name == ".." ? 1 : 2;
        std::string folded;
        for (char c : e.name) folded.push_back(static_cast<char>(Upper(static_cast<unsigned char>(c))));
        return std::tuple(rank, folded, e.name);
    };
    std::sort(out->begin(), out->end(), [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
    return NO_ERROR;
}

namespace {

// Size of a record before its name; records are written only as long as their names need.
constexpr size_t kFixed = offsetof(FILEFINDBUF3, achName);

// Copies the search's next entries into the buffer; the count given.
APIRET Fill(Search& s, PVOID buf, ULONG cb, ULONG wanted, PULONG given) {
    auto* bytes = static_cast<BYTE*>(buf);
    size_t at = 0;
    ULONG n = 0;
    BYTE* last = nullptr;
    while (n < wanted && s.next < s.entries.size()) {
        const Entry& e = s.entries[s.next];
        size_t size = kFixed + e.name.size() + 1;
        // An entry that does not fit is not consumed: next stays on it, and a later call offers it
        // again.
        if (at + size > cb) break;
        // Zeroed, so the link to the next record stays 0 in the last one, which marks the end of
        // the chain.
        FILEFINDBUF3 rec{};
        rec.fdateCreation = e.status.fdateCreation;
        rec.ftimeCreation = e.status.ftimeCreation;
        rec.fdateLastAccess = e.status.fdateLastAccess;
        rec.ftimeLastAccess = e.status.ftimeLastAccess;
        rec.fdateLastWrite = e.status.fdateLastWrite;
        rec.ftimeLastWrite = e.status.ftimeLastWrite;
        rec.cbFile = e.status.cbFile;
        rec.cbFileAlloc = e.status.cbFileAlloc;
        rec.attrFile = e.status.attrFile;
        rec.cchName = static_cast<UCHAR>(e.name.size());
        std::memcpy(rec.achName, e.name.c_str(), e.name.size() + 1);
        std::memcpy(bytes + at, &rec, size);
        if (last) {
            // The distance to this record goes into the first field of the one before, now that a
            // successor is known to exist.
            ULONG off = static_cast<ULONG>(bytes + at - last);
            std::memcpy(last, &off, sizeof off);
        }
        last = bytes + at;
        // Rounds the next start up to a multiple of four: a record of 35 bytes at 0 puts the next
        // at 36.
        at = (at + size + 3) & ~size_t(3);
        ++n;
        ++s.next;
    }
    *given = n;
    // A partly filled request is a success. With nothing copied, entries still waiting mean the
    // buffer is too small for even one; otherwise the search is finished.
    if (n > 0) return NO_ERROR;
    return s.next < s.entries.size() ? ERROR_BUFFER_OVERFLOW : ERROR_NO_MORE_FILES;
}

}  // namespace

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel) {
    if (!pszFileSpec || !phdir || !pfindbuf || !pcFileNames || *pcFileNames == 0)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    HDIR wanted = *phdir;
    ULONG count = *pcFileNames;
    *pcFileNames = 0;
    {
        std::lock_guard lk(gMu);
        // HDIR_SYSTEM may be used without having been opened; any other handle passed in must
        // belong to a running search.
        if (wanted != HDIR_CREATE && wanted != HDIR_SYSTEM && !gSearches.contains(wanted))
            return ERROR_INVALID_HANDLE;
        // A new search on a handle ends the one it had.
        if (wanted != HDIR_CREATE) gSearches.erase(wanted);
    }
    // The search stays local until its first entries are delivered, so a failure takes up no
    // handle. A search that was running on the given handle is already gone by then.
    Search s;
    if (APIRET rc = FindEntries(pszFileSpec, flAttribute, &s.entries); rc != NO_ERROR) return rc;
    ULONG given = 0;
    APIRET rc = Fill(s, pfindbuf, cbBuf, count, &given);
    if (rc != NO_ERROR) return rc;
    std::lock_guard lk(gMu);
    HDIR h = wanted;
    if (wanted == HDIR_CREATE) {
        if (gSearches.size() >= kMaxSearches) return ERROR_NO_MORE_SEARCH_HANDLES;
        // The counter can wrap in a long run, so reserved values and handles still in use are
        // passed over. The limit checked above guarantees that a free one exists.
        do {
            h = gNextHandle++;
            if (gNextHandle == HDIR_CREATE) gNextHandle = HDIR_SYSTEM + 1;
        } while (h == HDIR_SYSTEM || h == HDIR_CREATE || h == 0 || gSearches.contains(h));
    }
    gSearches[h] = std::move(s);
    *phdir = h;
    *pcFileNames = given;
    return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
    if (!pfindbuf || !pcFilenames || *pcFilenames == 0) return ERROR_INVALID_PARAMETER;
    ULONG count = *pcFilenames;
    *pcFilenames = 0;
    // Held through Fill, which advances the search in place; a DosFindClose on another thread
    // could otherwise destroy it during the copy.
    std::lock_guard lk(gMu);
    auto it = gSearches.find(hDir);
    if (it == gSearches.end()) return ERROR_INVALID_HANDLE;
    return Fill(it->second, pfindbuf, cbfindbuf, count, pcFilenames);
}

// Reaching the last entry does not end a search; it keeps its list and its place in the table
// until closed here or replaced by DosFindFirst.
APIRET DosFindClose(HDIR hDir) {
    std::lock_guard lk(gMu);
    return gSearches.erase(hDir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
