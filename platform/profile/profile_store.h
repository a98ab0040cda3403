// The open profiles of the process and their handles.
//
// One in-memory copy per file (keyed by its canonical Linux path), shared
// by every handle on it from any thread and guarded by its own mutex.
// Queries answer from the copy. The copy stays for the life of the
// process: an open reads the file only when its stamp (device, inode,
// size, change and modification times) differs from the one the copy was
// last read from or written to, so the program's many short opens cost a
// look at the file each, not a read.
//
// A write changes the copy at once, so every handle of the process sees it
// as soon as the call returns, and is kept as a pending change of its
// handle. The disk is written when a handle with pending changes is
// closed, and at the exit of the process (exit() or a return from main)
// for handles still open then; that write takes every pending change of
// the file, so a handle whose changes went with another's has nothing left
// to write. A process that is killed loses only what was not written so:
// its file stays the whole profile it was before.
//
// The whole file is written to a temporary file in the same directory,
// synced and renamed over the old one, so the file on disk is always a
// whole profile, the old one or the new one. The temporary file,
// ".NAME.tmp", is also the lock of the file's writers in every process: a
// writer holds an flock on it from before it looks at the file until its
// rename. A writer that dies leaves it unlocked; the next writer takes it
// over, and the next open that reads the profile removes it.
//
// A write never overwrites what someone else put in the file meanwhile:
// under the lock it compares the file's stamp with the copy's. A file that
// another program changed is read again and the pending changes are made
// again, in their order, to what it now holds; one that is no longer a
// sound profile (or no longer a regular file) is left as it is and the
// write fails, reported on standard error. A file that was removed is
// written again from the copy. When the write fails, the closing handle's
// changes are taken back from the copy (those of other handles stay
// pending for their own close) and the close reports the failure.
//
// HINI_USERPROFILE and HINI_SYSTEMPROFILE are never closed: a change made
// through them is written before the call returns, and taken back when it
// cannot be.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os2/types.h"
#include "profile/profile_content.h"

namespace os2::profile {

// What tells one state of a file from another.
struct FileStamp {
    uint64_t dev = 0;
    uint64_t ino = 0;
    int64_t size = -1;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// One change made through a handle and not yet written.
struct PendingChange {
    enum class Kind { kSet, kRemoveKey, kRemoveApp };
    HINI owner = 0;
    Kind kind = Kind::kSet;
    std::string app;
    std::string key;
    std::vector<uint8_t> value;
};

struct SharedProfile {
    std::mutex mu;  // guards everything below and every write of the file
    std::string path;
    // What every handle reads: the file's content with the pending changes.
    ProfileContent data;
    // While changes are pending: the file's content without them, what a
    // failed write goes back to.
    std::optional<ProfileContent> onDisk;
    std::vector<PendingChange> pending;  // in the order they were made
    FileStamp stamp;                     // the file as it was last read or written
};

// A new handle on the profile at a Linux path, creating the file (a
// header-only profile) when it does not exist. 0 when the file is damaged
// (it is left as it is), is no regular file, or cannot be read or created;
// standard error says which. A FIFO or a device is refused without being
// opened.
HINI OpenProfileHandle(const std::string& linuxPath);
// Closes a handle and writes the pending changes when it made some. False
// for a handle that is not open (and for the two system profiles, which
// stay open), and when the write failed (reported on standard error; the
// handle's changes are then taken back); the handle is closed either way.
bool CloseProfileHandle(HINI hini);
// The profile behind a handle, or null. HINI_USERPROFILE and
// HINI_SYSTEMPROFILE open their files on first use.
std::shared_ptr<SharedProfile> LookupProfile(HINI hini);

// Makes a change through a handle: sets the value of app/key (kSet),
// removes the key (kRemoveKey) or the whole application (kRemoveApp).
// False when the handle is not open, when a name or the value is too long
// for the format (nothing changes), and for a system profile when the
// change could not be written.
bool ChangeProfile(HINI hini, PendingChange::Kind kind, std::string_view app, std::string_view key,
                   std::span<const uint8_t> value);

// How often this process has read a profile file and written one, for the
// tests that count them.
struct DiskCounts {
    uint64_t reads = 0;
    uint64_t writes = 0;
};
DiskCounts DiskCountsForTests();

}  // namespace os2::profile
