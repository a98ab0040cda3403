// File information: level 1 (dates, size, attributes), level 2 (level 1
// and the size of the EA list), level 3 (EAs by name), and setting EAs
// and dates.
#include "kernel/fileinfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "kernel/ea.h"
#include "kernel/errmap.h"
#include "kernel/handles.h"
#include "kernel/paths.h"
#include "os2/dosfile.h"

using namespace os2::kernel;

namespace {

// Converts to local time, the form in which OS/2 keeps file dates.
void ToOs2Time(time_t t, FDATE* d, FTIME* tm) {
    struct tm lt {};
    localtime_r(&t, &lt);
    // The year field counts from 1980 in seven bits, so 2024 is stored as 44. Years outside 1980
    // to 2107 are pinned to the nearer end instead of wrapping; month and day stay as they were.
    int year = lt.tm_year + 1900 - 1980;
    if (year < 0) year = 0;
    if (year > 127) year = 127;
    d->year = static_cast<USHORT>(year);
    d->month = static_cast<USHORT>(lt.tm_mon + 1);
    d->day = static_cast<USHORT>(lt.tm_mday);
    tm->hours = static_cast<USHORT>(lt.tm_hour);
    tm->minutes = static_cast<USHORT>(lt.tm_min);
    // Seconds are kept in units of two: 59 is stored as 29 and reads back as 58.
    tm->twosecs = static_cast<USHORT>(lt.tm_sec / 2);
}

// An all-zero date and time means "leave this date alone" to SetStandard. Midnight on a real date
// is not zero, since its day and month are set.
bool IsZero(const FDATE& d, const FTIME& t) {
    return d.day == 0 && d.month == 0 && d.year == 0 && t.twosecs == 0 && t.minutes == 0 && t.hours == 0;
}

// The reverse of ToOs2Time, again in local time: year 44 becomes tm_year 124, which is 2024. The
// nanoseconds are 0, so a time set this way is a whole, even second.
struct timespec FromOs2Time(const FDATE& d, const FTIME& t) {
    struct tm lt {};
    lt.tm_year = d.year + 1980 - 1900;
    lt.tm_mon = d.month - 1;
    lt.tm_mday = d.day;
    lt.tm_hour = t.hours;
    lt.tm_min = t.minutes;
    lt.tm_sec = t.twosecs * 2;
    // Lets mktime work out whether summer time applied on that date; a fixed 0 would shift summer
    // dates by an hour.
    lt.tm_isdst = -1;
    struct timespec ts {};
    ts.tv_sec = mktime(&lt);
    return ts;
}

// The OS/2 size fields hold 32 bits. A 5 GiB file is shown as 0xFFFFFFFF rather than as the 1 GiB
// that plain truncation would give.
ULONG Clamp32(uint64_t v) {
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(v);
}

}  // namespace

namespace os2::kernel {

void FillFileStatus(const struct stat& st, FILESTATUS3* out) {
    std::memset(out, 0, sizeof *out);
    // Linux keeps no creation time; the change time stands in for it.
    ToOs2Time(st.st_ctime, &out->fdateCreation, &out->ftimeCreation);
    ToOs2Time(st.st_atime, &out->fdateLastAccess, &out->ftimeLastAccess);
    ToOs2Time(st.st_mtime, &out->fdateLastWrite, &out->ftimeLastWrite);
    out->cbFile = Clamp32(static_cast<uint64_t>(st.st_size));
    // st_blocks counts 512-byte units on Linux whatever the file system's block size, so a sparse
    // file can show less here than in cbFile.
    out->cbFileAlloc = Clamp32(static_cast<uint64_t>(st.st_blocks) * 512u);
    ULONG attr = 0;
    if (S_ISDIR(st.st_mode)) attr |= FILE_DIRECTORY;
    // Only the owner's write bit decides, which is the bit SetStandard turns back on when it
    // clears the attribute.
    if (!(st.st_mode & S_IWUSR)) attr |= FILE_READONLY;
    out->attrFile = attr;
}

}  // namespace os2::kernel

namespace {

// The query levels, on a descriptor or a path.
APIRET QueryInfo(const EaTarget& t, const struct stat& st, ULONG level, PVOID buf, ULONG cb) {
    if (buf == nullptr) return ERROR_INVALID_PARAMETER;
    switch (level) {
        case FIL_STANDARD:
            if (cb < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
            FillFileStatus(st, static_cast<FILESTATUS3*>(buf));
            return NO_ERROR;
        case FIL_QUERYEASIZE: {
            if (cb < sizeof(FILESTATUS4)) return ERROR_BUFFER_OVERFLOW;
            // The record is built in locals and copied out at the end, so a failure of EaListSize
            // leaves the caller's buffer untouched. The copy of s3 into s4 relies on FILESTATUS4
            // beginning with the same fields as FILESTATUS3.
            FILESTATUS3 s3;
            FillFileStatus(st, &s3);
            ULONG cbList = 0;
            APIRET rc = EaListSize(t, &cbList);
            if (rc != NO_ERROR) return rc;
            FILESTATUS4 s4{};
            std::memcpy(&s4, &s3, sizeof s3);
            s4.cbList = cbList;
            std::memcpy(buf, &s4, sizeof s4);
            return NO_ERROR;
        }
        case FIL_QUERYEASFROMLIST:
            if (cb < sizeof(EAOP2)) return ERROR_BUFFER_OVERFLOW;
            // At this level the buffer is input as well as output: its EAOP2 points to the list of
            // names wanted and to the list to fill.
            return EaQuery(t, static_cast<EAOP2*>(buf));
        default:
            return ERROR_INVALID_LEVEL;
    }
}

// Level 1 sets the dates that are not zero and the read-only attribute.
APIRET SetStandard(const EaTarget& t, const FILESTATUS3& s) {
    // Slot 0 is the access time and slot 1 the write time, as futimens expects. UTIME_OMIT keeps a
    // date as it is unless a converted time replaces the whole slot below. The creation date in s
    // is not used.
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (!IsZero(s.fdateLastAccess, s.ftimeLastAccess))
        times[0] = FromOs2Time(s.fdateLastAccess, s.ftimeLastAccess);
    if (!IsZero(s.fdateLastWrite, s.ftimeLastWrite))
        times[1] = FromOs2Time(s.fdateLastWrite, s.ftimeLastWrite);
    // Serves only the error reports; a target given by descriptor has no path to show.
    const char* path = t.path ? t.path : "";
    int rc = t.fd >= 0 ? ::futimens(t.fd, times) : ::utimensat(AT_FDCWD, t.path, times, 0);
    if (rc != 0) return ErrnoToOs2(errno, "file dates", path);
    struct stat st {};
    rc = t.fd >= 0 ? ::fstat(t.fd, &st) : ::stat(t.path, &st);
    if (rc != 0) return ErrnoToOs2(errno, "file dates", path);
    mode_t mode = st.st_mode & 07777;
    // Read-only removes all three write bits, so 0664 becomes 0444. Clearing it gives back the
    // owner's bit alone, so 0444 becomes 0644 and not 0664.
    mode_t want = (s.attrFile & FILE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
    // An unchanged mode skips chmod, which Linux refuses to a user who does not own the file.
    if (want != mode) {
        rc = t.fd >= 0 ? ::fchmod(t.fd, want) : ::chmod(t.path, want);
        if (rc != 0) return ErrnoToOs2(errno, "file attributes", path);
    }
    return NO_ERROR;
}

APIRET SetInfo(const EaTarget& t, ULONG level, PVOID buf, ULONG cb) {
    if (buf == nullptr) return ERROR_INVALID_PARAMETER;
    switch (level) {
        case FIL_STANDARD: {
            if (cb < sizeof(FILESTATUS3)) return ERROR_INSUFFICIENT_BUFFER;
            FILESTATUS3 s;
            std::memcpy(&s, buf, sizeof s);
            return SetStandard(t, s);
        }
        // The level number that queries the EA size means "set these EAs" here, and the buffer is
        // an EAOP2 instead of a FILESTATUS4.
        case FIL_QUERYEASIZE:
            if (cb < sizeof(EAOP2)) return ERROR_INSUFFICIENT_BUFFER;
            return EaSet(t, static_cast<EAOP2*>(buf));
        default:
            return ERROR_INVALID_LEVEL;
    }
}

// The Linux path of an existing file or directory, with its status.
APIRET MapAndStat(PCSZ os2, std::string* path, struct stat* st) {
    if (os2 == nullptr) return ERROR_INVALID_PARAMETER;
    APIRET rc = NO_ERROR;
    auto mapped = MapPathToLinux(os2, &rc);
    if (!mapped) return rc;
    // stat follows symbolic links, so the status is that of the link's target. *path is filled
    // only on success.
    if (::stat(mapped->c_str(), st) != 0)
        return errno == ENOENT ? MissingPathError(*mapped) : ErrnoToOs2(errno, "DosQueryPathInfo", *mapped);
    *path = std::move(*mapped);
    return NO_ERROR;
}

}  // namespace

APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    std::string path;
    struct stat st {};
    if (APIRET rc = MapAndStat(pszPathName, &path, &st); rc != NO_ERROR) return rc;
    // The target borrows the characters of path, which therefore has to live until QueryInfo
    // returns.
    return QueryInfo(EaTarget{-1, path.c_str()}, st, ulInfoLevel, pInfoBuf, cbInfoBuf);
}

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
    auto file = HandleFind(hf);
    if (!file) return ERROR_INVALID_HANDLE;
    if (file->device) return ERROR_INVALID_FUNCTION;
    struct stat st {};
    // Status and EAs are both taken through the descriptor, so the answer stays about the opened
    // file even if its path has since been renamed or removed.
    if (::fstat(file->fd, &st) != 0) return ErrnoToOs2(errno, "DosQueryFileInfo", file->linuxPath);
    return QueryInfo(EaTarget{file->fd, nullptr}, st, ulInfoLevel, pInfo, cbInfoBuf);
}

APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    auto file = HandleFind(hf);
    if (!file) return ERROR_INVALID_HANDLE;
    if (file->device) return ERROR_INVALID_FUNCTION;
    return SetInfo(EaTarget{file->fd, nullptr}, ulInfoLevel, pInfoBuf, cbInfoBuf);
}

APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG /*flOptions*/) {
    std::string path;
    struct stat st {};
    // The stat serves to report a missing file or directory before anything is set; SetStandard
    // reads the mode afresh for itself.
    if (APIRET rc = MapAndStat(pszPathName, &path, &st); rc != NO_ERROR) return rc;
    return SetInfo(EaTarget{-1, path.c_str()}, ulInfoLevel, pInfoBuf, cbInfoBuf);
}
