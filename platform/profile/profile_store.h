// The open profiles of the process and their handles.
//
// One in-memory copy per file (keyed by its canonical Linux path), shared
// by every handle on it from any thread and guarded by its own mutex. The
// copy lives while at least one handle is open; the first open after the
// last close reads the file again. Queries answer from the copy.
//
// Every change reaches the disk before the call returns: the whole file is
// written to a temporary file in the same directory, synced and renamed
// over the old one, so the file on disk is always a whole profile, the old
// one or the new one. The temporary file, ".NAME.tmp", is also the lock of
// the file's writers in every process: a writer holds an flock on it from
// before it looks at the file until its rename. A writer that dies leaves
// it unlocked; the next writer takes it over, and the next first open of
// the profile removes it.
//
// A write never overwrites what someone else put in the file meanwhile:
// under the lock it compares the file with what this process last read or
// wrote (device, inode, size, change and modification times). A file that
// another program changed is read again and the change made to what it now
// holds; one that is no longer a sound profile (or no longer a regular
// file) is left as it is and the write fails, reported on standard error.
// A file that was removed is written again from the copy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "os2/types.h"
#include "profile/profile_format.h"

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

struct SharedProfile {
    std::mutex mu;  // guards data, stamp and every write of the file
    std::string path;
    ProfileData data;
    FileStamp stamp;  // the file as data was last read from or written to it
};

// A new handle on the profile at a Linux path, creating the file (a
// header-only profile) when it does not exist. 0 when the file is damaged
// (it is left as it is), is no regular file, or cannot be read or created;
// standard error says which. A FIFO or a device is refused without being
// opened.
HINI OpenProfileHandle(const std::string& linuxPath);
// False for a handle that is not open (and for the two system profiles,
// which stay open).
bool CloseProfileHandle(HINI hini);
// The profile behind a handle, or null. HINI_USERPROFILE and
// HINI_SYSTEMPROFILE open their files on first use.
std::shared_ptr<SharedProfile> LookupProfile(HINI hini);

// What a change did to the copy it was given.
enum class Change { kRefused, kNone, kMade };
// Makes a change to the profile and its file; the caller holds
// profile.mu. Under the file's write lock, the copy is brought up to date
// with the file, change is applied to a copy of it and, when it made one,
// the result is written. True when the change is on disk (or there was
// nothing to change); false, with the file as it was, when change
// refused, or when the file could not be written or had become something
// that must not be overwritten (both reported on standard error).
bool UpdateProfile(SharedProfile& profile, const std::function<Change(ProfileData&)>& change);

}  // namespace os2::profile
