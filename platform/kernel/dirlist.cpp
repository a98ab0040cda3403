/*
 * Maps an OS/2 directory path to its Linux path, reads that directory and converts each entry name
 * back to OS/2 form, dropping those that have no exact counterpart.
 */
#include "kernel/dirlist.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

#include "kernel/errmap.h"
#include "kernel/paths.h"
#include "os2/errors.h"

namespace os2::kernel {

std::optional<std::vector<DirEntry>> ListDirectory(std::string_view os2Dir, APIRET* err) {
    APIRET rc = NO_ERROR;
    std::optional<std::string> linux = MapPathToLinux(os2Dir, &rc);
    if (!linux) {
        if (err) *err = rc;
        return std::nullopt;
    }
    // The deleter closes the directory on every return, and is not run when opendir gave null.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(linux->c_str()), ::closedir);
    if (!dir) {
        int e = errno;
        // A directory that is not there is a path not found, whatever
        // lies above it.
        if (err) *err = e == ENOENT ? APIRET(ERROR_PATH_NOT_FOUND) : ErrnoToOs2(e, "ListDirectory", *linux);
        return std::nullopt;
    }
    std::string base = *linux;
    // The root already ends in a slash and gets no second one.
    if (base.empty() || base.back() != '/') base += '/';
    std::vector<DirEntry> out;
    while (const dirent* d = ::readdir(dir.get())) {
        std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        if (name.find('\\') != std::string_view::npos) continue;
        std::optional<std::string> os2Name = Utf8ToLatin1Exact(name);
        if (!os2Name) continue;
        bool isDir = d->d_type == DT_DIR;
        // For these two types the entry itself does not tell whether it leads to a directory, so
        // stat follows it. A dangling link makes stat fail and is listed as a non-directory.
        if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = ::stat((base + std::string(name)).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back(DirEntry{std::move(*os2Name), isDir});
    }
    if (err) *err = NO_ERROR;
    return out;
}

}  // namespace os2::kernel
