// What the CD-ROM module's files share among themselves.
#pragma once

#include <cstring>

#include "cdrom/cdpackets.h"
#include "cdrom/cdutils.h"

// The frame a Red Book address names: frame + 75 x second + 4,500 x minute.
inline ULONG CduFrame(const BYTE* addr) {
    return addr[CDU_ADDR_FRAME] + CDU_FRAMES_PER_SECOND * addr[CDU_ADDR_SECOND] +
           60 * CDU_FRAMES_PER_SECOND * addr[CDU_ADDR_MINUTE];
}

inline void CduSetSignature(char* sig) {
    std::memcpy(sig, CDU_SIGNATURE, sizeof CDU_SIGNATURE);
}

// Opens a drive by name for device requests, with hard-error and
// exception pop-ups off around the open.
APIRET CduOpenDrive(const char* name, HFILE* handle);

// The node of a valid drive index, or none: the index lies below
// `driveCount`, the list has a node there, and that node got a name.
CdDriveNode* CduFindDrive(ULONG drive);

// True when the table of contents of that drive is the one loaded.
bool CduTableLoaded(ULONG drive);

// Asks an open drive for its status word; *status changes only when the
// driver answers 0.
APIRET CduQueryStatus(HFILE handle, ULONG* status);

// A category 08h request by drive unit (handle -1): command and unit.
APIRET CduUnitRequest(ULONG function, BYTE command, BYTE unit, PVOID data, ULONG dataSize);

// The drive unit of a name ("E:" and "e:" are both 4); false when the
// name does not begin with a letter.
bool CduUnitOfName(const char* name, BYTE* unit);

// Frees the table of contents and its texts and zeroes the state from
// `loadedDrive` to `trackList`.
void CduForgetTable();

// A heap copy of text (its length and terminator), or none.
char* CduDupText(const char* text);
