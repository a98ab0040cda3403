// System values, hard-error state and memory objects.
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "kernel/clock.h"
#include "os2/dosproc.h"

using namespace os2::kernel;

namespace {

// The version the system reports: 20.45 is "4.5" in the system's own
// numbering, so checks for "4 or later" (minor 40 and above) pass.
constexpr ULONG kVersionMajor = 20;
constexpr ULONG kVersionMinor = 45;

// Saturates instead of wrapping: 16 GB is 0x400000000 bytes, which a plain cast would turn into 0,
// while this gives 0xFFFFFFFF.
ULONG Clamp32(uint64_t v) {
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(v);
}

// Computes one value per call. An index with no case of its own gives 0 and no error, the same
// answer as a listed value that is zero.
ULONG SysValue(ULONG index) {
    // The struct keyword is needed here, because the function of the same name hides the type.
    struct sysinfo si {};
    switch (index) {
        case QSV_MAX_PATH_LENGTH:
            return 260;
        case QSV_MAX_TEXT_SESSIONS:
        case QSV_MAX_PM_SESSIONS:
            return 16;
        case QSV_MAX_VDM_SESSIONS:
            return 0;
        case QSV_BOOT_DRIVE:
            return 3;  // C:
        case QSV_DYN_PRI_VARIATION:
            return 1;
        case QSV_MAX_WAIT:
            return 3;
        case QSV_MIN_SLICE:
            return 32;
        case QSV_MAX_SLICE:
            return 248;
        case QSV_PAGE_SIZE:
            return static_cast<ULONG>(::sysconf(_SC_PAGESIZE));
        case QSV_VERSION_MAJOR:
            return kVersionMajor;
        case QSV_VERSION_MINOR:
            return kVersionMinor;
        case QSV_VERSION_REVISION:
            return 0;
        case QSV_MS_COUNT:
            return static_cast<ULONG>(static_cast<uint64_t>(ClockNowMs()));  // wraps as the system's does
        case QSV_TIME_LOW:
            return static_cast<ULONG>(static_cast<uint64_t>(ClockCalendarSeconds()));
        case QSV_TIME_HIGH:
            return static_cast<ULONG>(static_cast<uint64_t>(ClockCalendarSeconds()) >> 32);
        case QSV_TOTPHYSMEM:
        case QSV_TOTRESMEM:
        case QSV_TOTAVAILMEM:
        case QSV_MAXPRMEM:
        case QSV_MAXSHMEM:
            // The call is made for the memory indexes alone, and its failure reads as 0.
            if (::sysinfo(&si) != 0) return 0;
            if (index == QSV_TOTPHYSMEM) return Clamp32(static_cast<uint64_t>(si.totalram) * si.mem_unit);
            if (index == QSV_TOTRESMEM) return 0;
            // The counts are in units of mem_unit bytes, so the product is formed in 64 bits and
            // clamped last. Three of the indexes share this free amount.
            return Clamp32(static_cast<uint64_t>(si.freeram) * si.mem_unit);
        case QSV_TIMER_INTERVAL:
            return 10;  // tenths of a millisecond
        case QSV_MAX_COMP_LENGTH:
            return 255;
        default:
            return 0;
    }
}

std::atomic<ULONG> hardErrorState{FERR_ENABLEHARDERR | FERR_ENABLEEXCEPTION};

// Remembers the length of each mapping under its start address, since DosFreeMem is given an
// address alone and munmap needs both. Hold mu for every access to blocks.
struct MemTable {
    std::mutex mu;
    std::map<void*, size_t> blocks;
};

MemTable& Mem() {
    static MemTable m;
    return m;
}

}  // namespace

// Both ends are inclusive and indexes start at 1, so a query for 5 to 7 needs 3 * 4 = 12 bytes.
// The size is checked before the loop, so a buffer that is too small stays untouched.
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf) {
    if (iStart < 1 || iStart > iLast || iLast > QSV_MAX || pBuf == nullptr) return ERROR_INVALID_PARAMETER;
    uint64_t need = (static_cast<uint64_t>(iLast) - iStart + 1) * sizeof(ULONG);
    if (cbBuf < need) return ERROR_BUFFER_OVERFLOW;
    auto* out = static_cast<BYTE*>(pBuf);
    for (ULONG i = iStart; i <= iLast; ++i) {
        ULONG v = SysValue(i);
        // Slot 0 belongs to iStart, not to index 1. Copying bytes means pBuf needs no ULONG
        // alignment.
        std::memcpy(out + (i - iStart) * sizeof v, &v, sizeof v);
    }
    return NO_ERROR;
}

// Linux shows no hard-error pop-ups; the state is kept for the asking.
APIRET DosError(ULONG error) {
    if (error > (FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION)) return ERROR_INVALID_PARAMETER;
    hardErrorState = error;
    return NO_ERROR;
}

// Stores the address in *ppb on success only. The memory starts out as zeros, as anonymous
// mappings do, and lasts until DosFreeMem gets the same address.
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag) {
    if (ppb == nullptr || cb == 0) return ERROR_INVALID_PARAMETER;
    constexpr ULONG kKnown = PAG_READ | PAG_WRITE | PAG_EXECUTE | PAG_GUARD | PAG_COMMIT | OBJ_TILE;
    // At least one access bit is required, so PAG_COMMIT by itself is refused.
    if ((flag & ~kKnown) != 0 || (flag & (PAG_READ | PAG_WRITE | PAG_EXECUTE)) == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    int prot = 0;
    if (flag & PAG_READ) prot |= PROT_READ;
    if (flag & PAG_WRITE) prot |= PROT_READ | PROT_WRITE;
    if (flag & PAG_EXECUTE) prot |= PROT_READ | PROT_EXEC;
    // Pages are committed on first touch, so PAG_COMMIT needs nothing more;
    // the mapping lies below 4 GB only by chance, which OBJ_TILE asks for
    // on the system but our 64-bit build does not need.
    void* p = ::mmap(nullptr, cb, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return ERROR_NOT_ENOUGH_MEMORY;
    {
        MemTable& m = Mem();
        std::lock_guard lk(m.mu);
        // The size is kept as asked for, not rounded: munmap drops every page the range touches,
        // so 5000 bytes on 4096-byte pages frees both pages.
        m.blocks[p] = cb;
    }
    *ppb = p;
    return NO_ERROR;
}

// Takes exactly an address that DosAllocMem gave out. Null, an address inside a block and a second
// free are not in the table and give ERROR_INVALID_ADDRESS.
APIRET DosFreeMem(PVOID pb) {
    MemTable& m = Mem();
    // The lock must span both the unmapping and the erase. Otherwise another thread could get the
    // same address from mmap and record it in between, and the erase would drop the new entry.
    std::lock_guard lk(m.mu);
    auto it = m.blocks.find(pb);
    if (it == m.blocks.end()) return ERROR_INVALID_ADDRESS;
    ::munmap(it->first, it->second);
    m.blocks.erase(it);
    return NO_ERROR;
}

APIRET DosSleep(ULONG msec) {
    ClockSleepMs(msec);
    return NO_ERROR;
}

APIRET DosGetDateTime(PDATETIME pdt) {
    if (pdt == nullptr) return ERROR_INVALID_PARAMETER;
    // The clock is read once, so the seconds and the hundredths below belong to the same instant.
    int64_t ms = ClockCalendarMs();
    time_t secs = static_cast<time_t>(ms / 1000);
    struct tm lt {};
    localtime_r(&secs, &lt);
    pdt->hours = static_cast<UCHAR>(lt.tm_hour);
    pdt->minutes = static_cast<UCHAR>(lt.tm_min);
    pdt->seconds = static_cast<UCHAR>(lt.tm_sec);
    // For ms = 5678, secs is 5 and the rest of 678 ms gives 67 hundredths.
    pdt->hundredths = static_cast<UCHAR>((ms % 1000) / 10);
    pdt->day = static_cast<UCHAR>(lt.tm_mday);
    pdt->month = static_cast<UCHAR>(lt.tm_mon + 1);
    pdt->year = static_cast<USHORT>(lt.tm_year + 1900);
    // tm_gmtoff is seconds east of UTC, while this field counts minutes west: UTC+1 has 3600 and
    // gives -60.
    pdt->timezone = static_cast<SHORT>(-lt.tm_gmtoff / 60);
    pdt->weekday = static_cast<UCHAR>(lt.tm_wday);
    return NO_ERROR;
}
