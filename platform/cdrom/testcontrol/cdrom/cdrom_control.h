// Test control of the CD-ROM driver stand-in.
//
// The drives normally come from the environment (OS2_CDROM) when a program
// that links os2cdrom starts. Tests re-configure them here at run time and
// inject faults. Every function is thread-safe; a handle that is open while
// the drives are re-configured keeps talking to its old drive object, whose
// requests then answer ERROR_NOT_READY (21).
//
// Answers come back as DosDevIOCtl's return value, unchanged: 0 done;
// 2 READ LONG without a readable disc; 3 unknown request (or READ LONG on a
// drive without CD-DA); 5 a real drive the host does not let us use
// (EACCES, EPERM); 8 sector not found (outside 00:02:00 .. lead-out, a
// read error of a real drive, or injected); 13 busy (injected); 16 the
// first request of the medium after the disc was changed (a disc mounted
// or removed here counts as a change); 15 unit
// request for a letter that is no CD-ROM drive; 19 bad packet (short, no
// "CD01", bad addressing mode, sector count 0, data packet too small,
// track number not on the disc); 20 a real drive busy; 21 the other
// requests without a disc (or a real drive that is gone); 108 eject while
// the door is locked. DosOpen of a drive letter without a readable disc
// fails with 21, of a real drive the host refuses us with 5.
//
// Configuration syntax (the same as OS2_CDROM):
//   entries separated by ";", each "[X=]backend:target[?option&option...]"
//   backend "image": target is the path of a cue sheet; "linux": a device
//   such as /dev/sr0. Letters run from E: upward without gaps; an explicit
//   "X=" must name the next letter. "none" or "" means no drive.
// Options (any backend):
//   fail=A-B:CODE:TIMES  READ LONG requests that touch HSG sectors A..B
//                        (sector 0 is absolute frame 150, 00:02:00) answer
//                        CODE, TIMES times (0 = every time); repeatable
//   busy[=CODE]          play, stop, seek, READ LONG and door requests
//                        answer CODE (default 13)
//   slow=MS              each READ LONG waits MS ms of platform clock time
//   nocdda               status bit 30 clear; READ LONG answers 3
//   nodisc               image drives start with an empty, closed tray
//   vendor=V product=P rev=R   inquiry texts for TESTCFG$ and ASPI INQUIRY
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os2/types.h"

namespace os2::cdrom {

// Replaces every drive with those of spec. Returns "" on success, else an
// error text: a spec that does not parse, or a drive that cannot be made,
// leaves no drive configured; an image whose sheet cannot be read leaves
// its drive configured without a disc it can read, whose reason (the
// text returned) the drive gives through request 82h/6Fh.
std::string ConfigureDrives(std::string_view spec);
// Configures as a program start does: OS2_CDROM, else every /dev/sr*,
// else the demo disc beside the executable.
std::string ConfigureFromEnvironment();

// Counters and state of one drive, as a test may check them.
struct DriveCounters {
    uint32_t opens = 0;         // successful DosOpen of the drive letter
    uint32_t readRequests = 0;  // READ LONG requests (80h/72h) and ASPI reads
    uint32_t sectorsRead = 0;   // sectors delivered
    uint32_t failedReads = 0;   // reads answered with an injected code
    uint32_t seeks = 0;
    uint32_t plays = 0;
    uint32_t stops = 0;
    uint32_t doorLocks = 0;
    uint32_t doorUnlocks = 0;
    uint32_t ejects = 0;  // successful ejects
    uint32_t loads = 0;   // tray closes (load medium)
    bool doorLocked = false;
    bool trayOpen = false;
    bool discPresent = false;
    bool playing = false;
    uint32_t heldReads = 0;  // reads that wait now for a hold to be lifted
};

struct ReadFault {
    uint32_t firstSector = 0;  // HSG sectors, inclusive
    uint32_t lastSector = 0;
    APIRET code = 8;     // e.g. 8 sector not found, 2 not ready
    uint32_t times = 1;  // 0: fails every time
};

// All return false when no drive has that letter.
// Puts a disc (cue sheet) into the drive and closes its tray. Returns ""
// or the cue parser's error text ("file:line: ..."), which the drive then
// gives as the reason its disc cannot be read.
std::string MountImage(char letter, const std::string& cuePath);
bool RemoveDisc(char letter);  // empty tray; the tray stays closed
bool InjectReadFault(char letter, const ReadFault& fault);
bool ClearFaults(char letter);  // read faults, busy, slow, a hold and nocdda
bool SetNoCdda(char letter, bool noCdda);
bool SetBusy(char letter, APIRET code);  // 0: not busy
bool SetReadDelayMs(char letter, uint32_t ms);
// Holds every read (READ LONG, ASPI) that reaches HSG sector fromSector or
// beyond: it waits, in real time, until a later hold lets it pass, the
// hold is lifted (nullopt), the faults are cleared or the drive is
// re-configured. Reads that end before the sector pass, so a test lets a
// reader through a disc as far as it likes and no further.
bool HoldReads(char letter, std::optional<uint32_t> fromSector);
bool SetInquiry(char letter, std::string_view vendor, std::string_view product, std::string_view revision);
std::optional<DriveCounters> QueryCounters(char letter);
bool ResetCounters(char letter);  // zeroes the counts, keeps the state

// Faults of the device manager, for tests of drive discovery.
void SetDeviceManagerAbsent(bool absent);                   // "CD-ROM2$" cannot be opened
void SetTestcfgAbsent(bool absent);                         // "TESTCFG$" cannot be opened
void SetReportedDriveCount(std::optional<uint16_t> count);  // what 82h/60h reports

// As no test had touched the driver: no drive, and none of the device
// manager's faults.
inline void ResetForTests() {
    ConfigureDrives("none");
    SetDeviceManagerAbsent(false);
    SetTestcfgAbsent(false);
    SetReportedDriveCount(std::nullopt);
}

uint16_t DriveCount();
char FirstDriveLetter();  // 0 when there is no drive

}  // namespace os2::cdrom
