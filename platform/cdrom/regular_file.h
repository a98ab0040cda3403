// A file of a disc image, opened for reading only when it is a regular
// file. A cue sheet may name anything: opening a FIFO for reading waits
// for a writer, a terminal may become the controlling one, and both would
// stop the program before it starts, since the drives are configured from
// a static initialiser. The open neither blocks nor takes a terminal, and
// what is not a regular file is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace os2::cdrom {

class RegularFile {
  public:
    RegularFile() = default;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    ~RegularFile();

    // On failure *why says why ("cannot open: No such file or directory",
    // "not a regular file").
    bool Open(const std::string& path, std::string* why);
    bool IsOpen() const { return fd_ >= 0; }
    uint64_t Size() const { return size_; }
    // Reads out.size() bytes at offset; false on an error (*err its errno)
    // or when the file ends first (*err 0).
    bool ReadAt(uint64_t offset, std::span<uint8_t> out, int* err = nullptr) const;

  private:
    void Close();

    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace os2::cdrom
