// Read-only file access through page-aligned memory-mapped windows.
#include "playcore/MappedFile.h"

#include "playcore/OpenRegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace playcore {

MappedWindow::~MappedWindow() {
    Unmap();
}

MappedWindow::MappedWindow(MappedWindow&& other) noexcept {
    *this = std::move(other);
}

// The source keeps its offset_ but loses its mapping, so its destructor unmaps nothing and the
// region is released exactly once, by this window.
MappedWindow& MappedWindow::operator=(MappedWindow&& other) noexcept {
    if (this != &other) {
        Unmap();
        base_ = other.base_;
        baseLength_ = other.baseLength_;
        data_ = other.data_;
        size_ = other.size_;
        offset_ = other.offset_;
        error_ = std::move(other.error_);
        other.base_ = nullptr;
        other.baseLength_ = 0;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

// Each field is reset even when nothing was mapped, so a second call or the destructor after a
// move is harmless.
void MappedWindow::Unmap() {
    if (base_ != nullptr) {
        munmap(base_, baseLength_);
    }
    base_ = nullptr;
    baseLength_ = 0;
    data_ = nullptr;
    size_ = 0;
}

MappedFile::~MappedFile() {
    Close();
}

// Any file already held is closed first. On failure the object stays closed, and the error text is
// written only when a pointer is given.
bool MappedFile::Open(const std::string& path, std::string* error) {
    Close();
    struct stat st {};
    const int fd = OpenRegularFile(path, &st);
    if (fd < 0) {
        if (error != nullptr) {
            *error = OpenRegularFileError(errno);
        }
        return false;
    }
    long page = sysconf(_SC_PAGESIZE);
    fd_ = fd;
    path_ = path;
    size_ = static_cast<uint64_t>(st.st_size);
    // A failed sysconf falls back to 4096, so the modulo in Map never divides by zero.
    pageSize_ = page > 0 ? static_cast<uint64_t>(page) : 4096;
    return true;
}

// The descriptor becomes owned here, and the next Close or destructor closes it. The size is taken
// as given, not checked against the file.
void MappedFile::Adopt(int fd, const std::string& path, uint64_t size) {
    Close();
    const long page = sysconf(_SC_PAGESIZE);
    fd_ = fd;
    path_ = path;
    size_ = size;
    pageSize_ = page > 0 ? static_cast<uint64_t>(page) : 4096;
}

void MappedFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    path_.clear();
    size_ = 0;
}

// Each call makes an independent mapping. A failed window carries an errno text and no data, with
// its offset still set.
MappedWindow MappedFile::Map(uint64_t offset, uint64_t length) const {
    MappedWindow w;
    w.offset_ = offset;
    if (fd_ < 0) {
        w.error_ = std::strerror(EBADF);
        return w;
    }
    if (offset >= size_ || length == 0) {
        w.error_ = std::strerror(EINVAL);
        return w;
    }
    // Clip to the end of the file, then widen to the page boundary below.
    uint64_t avail = size_ - offset;
    // Example: with a 4096-byte page, offset 10000 and length 500 in a 20000-byte file, len is 500
    // and aligned is 8192. The delta is then 1808, so 2308 bytes are mapped and the data starts
    // 1808 bytes in.
    uint64_t len = length < avail ? length : avail;
    uint64_t aligned = offset - offset % pageSize_;
    uint64_t delta = offset - aligned;
    uint64_t mapLen = len + delta;
    if (mapLen > static_cast<uint64_t>(SIZE_MAX)) {
        w.error_ = std::strerror(ENOMEM);
        return w;
    }
    // A file cut short since it was opened (a card pulled, a file rewritten)
    // would fault on access to the missing pages; refuse such a window.
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        w.error_ = std::strerror(errno);
        return w;
    }
    // The size is checked again on every Map because size_ is only the size at Open.
    if (static_cast<uint64_t>(st.st_size) < offset + len) {
        w.error_ = std::strerror(EIO);
        return w;
    }
    void* base = mmap(nullptr, static_cast<std::size_t>(mapLen), PROT_READ, MAP_SHARED, fd_,
                      static_cast<off_t>(aligned));
    if (base == MAP_FAILED) {
        w.error_ = std::strerror(errno);
        return w;
    }
    w.base_ = base;
    w.baseLength_ = static_cast<std::size_t>(mapLen);
    w.data_ = static_cast<const uint8_t*>(base) + delta;
    w.size_ = static_cast<std::size_t>(len);
    return w;
}

// Returns 0 at or past the end or for a zero length, -1 on a mapping failure, and otherwise the
// bytes copied. The copy can be shorter than asked when clipped at the end of the file.
int64_t MappedFile::Read(uint64_t offset, void* out, uint64_t length, std::string* error) const {
    if (offset >= size_ || length == 0) {
        return 0;
    }
    MappedWindow w = Map(offset, length);
    if (!w.ok()) {
        if (error != nullptr) {
            *error = w.error();
        }
        return -1;
    }
    std::memcpy(out, w.data(), w.size());
    return static_cast<int64_t>(w.size());
}

} // namespace playcore
