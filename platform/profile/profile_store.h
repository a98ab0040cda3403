// The open profiles of the process and their handles.
//
// One in-memory copy per file (keyed by its canonical Linux path), shared
// by every handle on it from any thread and guarded by its own mutex. The
// copy lives while at least one handle is open; the first open after the
// last close reads the file again, so a change that another process made
// meanwhile is seen. While handles are open the copy is the truth, and a
// write replaces whatever the file holds then.
//
// Every change reaches the disk before the call returns: the whole file is
// written to a temporary file in the same directory, synced and renamed
// over the old one, so the file on disk is always a whole profile, the old
// one or the new one.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "os2/types.h"
#include "profile/profile_format.h"

namespace os2::profile {

struct SharedProfile {
    std::mutex mu;  // guards data and every write of the file
    std::string path;
    ProfileData data;
};

// A new handle on the profile at a Linux path, creating the file (a
// header-only profile) when it does not exist. 0 when the file is damaged
// (it is left as it is) or cannot be read or created; *why says which.
HINI OpenProfileHandle(const std::string& linuxPath, std::string* why);
// False for a handle that is not open (and for the two system profiles,
// which stay open).
bool CloseProfileHandle(HINI hini);
// The profile behind a handle, or null. HINI_USERPROFILE and
// HINI_SYSTEMPROFILE open their files on first use.
std::shared_ptr<SharedProfile> LookupProfile(HINI hini);
// Writes next to the file and, once it is there, makes it the shared
// copy. The caller holds profile.mu. False (nothing changed) when the
// file cannot be written.
bool CommitProfile(SharedProfile& profile, ProfileData next);

// Writes bytes to path through a temporary file in the same directory,
// fsync and rename. With replace false an existing file is left alone
// and the call fails with *exists set.
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, bool replace,
                     bool* exists = nullptr);

}  // namespace os2::profile
