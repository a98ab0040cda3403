/*
 * Holds one read-only descriptor with the size measured when it was opened, and reads at absolute
 * offsets, so successive reads share no file position. The object owns the descriptor: moving
 * hands it over, and a moved-from object is closed with size 0.
 */
#include "cdrom/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace os2::cdrom {

// The source gets -1, so its destructor does not close the descriptor that now lives here.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

RegularFile::~RegularFile() {
    Close();
}

void RegularFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

bool RegularFile::Open(const std::string& path, std::string* why) {
    Close();
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
    // It means nothing to a regular file, whose reads never wait.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *why = std::string("cannot open: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        ::close(fd);
        return false;
    }
    // The fields are set only after both checks pass, so a failed Open leaves the object closed.
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

bool RegularFile::ReadAt(uint64_t offset, std::span<uint8_t> out, int* err) const {
    size_t done = 0;
    int failed = 0;
    while (done < out.size()) {
        // pread may return fewer bytes than asked, so the loop goes on from done. A return of 0 is
        // the end of the file and leaves failed at 0.
        ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = errno;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (err) *err = failed;
    return done == out.size();
}

}  // namespace os2::cdrom
