#include "playcore/AtomicOutputFile.h"

#include "playcore/TemporaryCleanup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace playcore {

namespace {

// A window as large as the reader's media-data copy window keeps the number
// of system calls small without holding more than this in memory.
constexpr size_t kCopyWindow = 32u * 1024u * 1024u;
constexpr size_t kFallbackBuffer = 4u * 1024u * 1024u;

// After a large step of a copy, starts writing what the file holds so far to
// the disk without waiting for it, so that a long copy overlaps its own
// writeback and the sync at the commit waits only for the tail. Small steps
// (headers, sensor records) wait for the next large one rather than send
// pages to the disk that the next step fills further. Failures show at that
// sync.
constexpr size_t kWritebackStep = 1u * 1024u * 1024u;

void StartWriteback(int fd, size_t stepBytes) {
    if (stepBytes >= kWritebackStep) {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
}

// Large copies go from the source's pages straight to the disk (O_DIRECT)
// where the file system takes direct writes and the source and the output
// agree in their place within an aligned block (the join pads each part so
// that they do): no copy through the output's page cache, no writeback of it
// at the sync, no cache filled with a file nobody reads yet; copying through
// the cache and writing it back was most of a join's time. Smaller copies,
// and any file system or source that refuses, take the buffered path below.
constexpr uint64_t kDirectMinimum = 1u * 1024u * 1024u;
constexpr uint64_t kDirectWindow = 32u * 1024u * 1024u;

// The alignment the output's file system needs of direct writes (at least a
// page, as the source is mapped page by page); 0 when it takes none.
uint64_t DirectAlignment(int fd) {
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &st) != 0 ||
        (st.stx_mask & STATX_DIOALIGN) == 0 || st.stx_dio_offset_align == 0) {
        return 0;
    }
    const long page = ::sysconf(_SC_PAGESIZE);
    uint64_t align = page > 0 ? static_cast<uint64_t>(page) : 4096;
    for (const uint64_t need :
         {uint64_t{st.stx_dio_offset_align}, uint64_t{st.stx_dio_mem_align}}) {
        if (need > align) {
            align = need;
        }
    }
    return (align & (align - 1)) == 0 ? align : 0;
}

struct DirectPlan {
    uint64_t head = 0;   // bytes to copy the buffered way first, up to a block
    uint64_t middle = 0; // then this many bytes directly (0: none)
};

// Whether the regular file `fd` holds the bytes up to `end`. A mapping reads
// zeros past the end of a file within its last page, where a read would
// stop, so the direct path copies only ranges the source holds.
bool SourceHolds(int fd, uint64_t end) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) >= end;
}

DirectPlan PlanDirect(int fd, uint64_t outPos, int srcFd, uint64_t srcPos, uint64_t length) {
    DirectPlan plan;
    if (length < kDirectMinimum || !SourceHolds(srcFd, srcPos + length)) {
        return plan;
    }
    const uint64_t align = DirectAlignment(fd);
    if (align == 0 || align > length / 2 || outPos % align != srcPos % align) {
        return plan;
    }
    plan.head = (align - outPos % align) % align;
    plan.middle = (length - plan.head) / align * align;
    return plan;
}

// Writes `length` bytes of `srcFd` from `srcPos` (both ends aligned as
// planned) at the output's position, by direct writes from a mapping of the
// source. Returns the bytes written; fewer than asked (down to 0) when the
// file system refuses part way, the rest being left to the buffered path;
// -1 on a write error, with errno set (EFAULT: the source could not be read).
int64_t CopyDirect(int outFd, int srcFd, uint64_t srcPos, uint64_t length) {
    const int flags = ::fcntl(outFd, F_GETFL);
    if (flags < 0 || ::fcntl(outFd, F_SETFL, flags | O_DIRECT) != 0) {
        return 0;
    }
    uint64_t done = 0;
    int error = 0;
    while (done < length && error == 0) {
        const size_t window = static_cast<size_t>(std::min(kDirectWindow, length - done));
        void* map = ::mmap(nullptr, window, PROT_READ, MAP_SHARED, srcFd,
                           static_cast<off_t>(srcPos + done));
        if (map == MAP_FAILED) {
            break;
        }
        size_t put = 0;
        while (put < window) {
            const ssize_t n = ::write(outFd, static_cast<const char*>(map) + put, window - put);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EINVAL) {
                error = errno;
            }
            if (n <= 0) {
                break;
            }
            put += static_cast<size_t>(n);
        }
        ::munmap(map, window);
        done += put;
        if (put < window) {
            break;
        }
    }
    ::fcntl(outFd, F_SETFL, flags);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return static_cast<int64_t>(done);
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path p(path);
    const std::filesystem::path parent = p.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The process's umask without changing it (umask() would, and writers run on
// several threads at once): Linux reports it in /proc/self/status.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    return 022;
}

} // namespace

AtomicOutputFile::~AtomicOutputFile() {
    Abandon();
    ReleaseCommitted();
    Release();
}

void AtomicOutputFile::ReleaseCommitted() {
    if (committedFd_ >= 0) {
        ::close(committedFd_);
        committedFd_ = -1;
    }
}

bool AtomicOutputFile::Fail(const std::string& what) {
    const int e = errno;
    error_ = what + ": " + std::strerror(e);
    return false;
}

bool AtomicOutputFile::FailAndAbandon(const std::string& what) {
    Fail(what);
    Abandon();
    return false;
}

bool AtomicOutputFile::Open(const std::string& finalPath, const Options& options) {
    Abandon();
    options_ = options;
    written_ = 0;
    existed_ = false;
    synced_ = false;
    ReleaseCommitted();
    Release();
    error_.clear();
    finalPath_ = finalPath;
    std::error_code ec;
    if (options.followSymlink && std::filesystem::is_symlink(finalPath, ec)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(finalPath, ec);
        if (ec) {
            error_ = "cannot follow the link " + finalPath + ": " + ec.message();
            return false;
        }
        finalPath_ = resolved.string();
    }
    const std::string folder = FolderOf(finalPath_);
    // An anonymous file is linked in through /proc at the commit; without
    // /proc it could not be, so it is not made.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }
    if (fd_ < 0 && !OpenNamed(folder)) {
        return false;
    }
    // Temporaries are created 0600; the output should carry the mode a plain
    // create (or the caller) gives.
    const mode_t mode =
        options.mode >= 0 ? static_cast<mode_t>(options.mode) & 07777 : 0666 & ~CurrentUmask();
    if (::fchmod(fd_, mode) != 0) {
        return FailAndAbandon("cannot set the mode of " + TempName());
    }
    return true;
}

bool AtomicOutputFile::OpenNamed(const std::string& folder) {
    std::string pattern =
        (std::filesystem::path(folder) /
         ("." + std::filesystem::path(finalPath_).filename().string() + ".XXXXXX"))
            .string();
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        return Fail("cannot create a file in " + folder);
    }
    tempPath_ = pattern;
    cleanupSlot_ = RegisterTemporary(tempPath_);
    return true;
}

const std::string& AtomicOutputFile::TempName() const {
    return tempPath_.empty() ? finalPath_ : tempPath_;
}

bool AtomicOutputFile::Write(const void* data, size_t length) {
    if (fd_ < 0) {
        errno = EBADF;
        return Fail("the file is not open");
    }
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd_, p, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail("cannot write " + TempName());
        }
        p += n;
        length -= static_cast<size_t>(n);
        written_ += static_cast<uint64_t>(n);
    }
    return true;
}

bool AtomicOutputFile::CopyFrom(int sourceFd, uint64_t offset, uint64_t length) {
    if (fd_ < 0) {
        errno = EBADF;
        return Fail("the file is not open");
    }
    const DirectPlan direct = PlanDirect(fd_, written_, sourceFd, offset, length);
    if (direct.middle > 0) {
        // The head is below the direct minimum, so this does not recurse again.
        if (!CopyFrom(sourceFd, offset, direct.head)) {
            return false;
        }
        const int64_t n = CopyDirect(fd_, sourceFd, offset + direct.head, direct.middle);
        if (n < 0) {
            return Fail(errno == EFAULT ? "cannot read the source of " + TempName()
                                        : "cannot write " + TempName());
        }
        if (!SourceHolds(sourceFd, offset + direct.head + static_cast<uint64_t>(n))) {
            error_ = "the source was cut while being copied into " + TempName();
            return false;
        }
        written_ += static_cast<uint64_t>(n);
        offset += direct.head + static_cast<uint64_t>(n);
        length -= direct.head + static_cast<uint64_t>(n);
    }
    off_t in = static_cast<off_t>(offset);
    while (length > 0) {
        const size_t chunk = length < kCopyWindow ? static_cast<size_t>(length) : kCopyWindow;
        const ssize_t n = copy_file_range(sourceFd, &in, fd_, nullptr, chunk, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
            errno != EBADF) {
            return Fail("cannot copy into " + TempName());
        }
        if (n <= 0) {
            // File systems that cannot (or that report nothing copied, as
            // some pseudo files do): copy through memory, which also tells
            // a source that really ended early.
            break;
        }
        length -= static_cast<uint64_t>(n);
        written_ += static_cast<uint64_t>(n);
        StartWriteback(fd_, static_cast<size_t>(n));
    }
    if (length == 0) {
        return true;
    }
    std::vector<char> buffer(length < kFallbackBuffer ? static_cast<size_t>(length)
                                                      : kFallbackBuffer);
    while (length > 0) {
        const size_t chunk = length < buffer.size() ? static_cast<size_t>(length) : buffer.size();
        const ssize_t n = pread(sourceFd, buffer.data(), chunk, in);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail("cannot read the source of " + TempName());
        }
        if (n == 0) {
            // The source is shorter than the range its header promised:
            // it was cut or changed after it was read.
            error_ = "the source is shorter than its header claims, or it changed while being "
                     "copied into " +
                     TempName();
            return false;
        }
        if (!Write(buffer.data(), static_cast<size_t>(n))) {
            return false;
        }
        in += n;
        length -= static_cast<uint64_t>(n);
        StartWriteback(fd_, static_cast<size_t>(n));
    }
    return true;
}

bool AtomicOutputFile::Sync() {
    if (fd_ < 0) {
        errno = EBADF;
        return Fail("the file is not open");
    }
    if (options_.keepExistingMode) {
        struct stat st {};
        if (::stat(finalPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::fchmod(fd_, st.st_mode & 07777) != 0) {
            return FailAndAbandon("cannot set the mode of " + TempName());
        }
    }
    if (::fsync(fd_) != 0) {
        return FailAndAbandon("cannot write " + TempName());
    }
    synced_ = true;
    return true;
}

// Names the anonymous file: linked straight to the final name when nothing
// may be replaced (the link itself refuses an existing name), else linked to
// a hidden sibling that is then renamed over the final name. The sibling
// exists only between those two calls and is registered for the signal
// cleanup meanwhile.
bool AtomicOutputFile::LinkAnonymous(bool replaceExisting) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (!replaceExisting) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, finalPath_.c_str(), AT_SYMLINK_FOLLOW) !=
            0) {
            existed_ = errno == EEXIST;
            return FailAndAbandon("cannot create " + finalPath_);
        }
        return true;
    }
    const std::string folder = FolderOf(finalPath_);
    const std::string base = std::filesystem::path(finalPath_).filename().string();
    std::string sibling;
    for (unsigned attempt = 0;; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%d.%u", static_cast<int>(::getpid()), attempt);
        sibling = (std::filesystem::path(folder) / ("." + base + suffix)).string();
        const int slot = RegisterTemporary(sibling);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, sibling.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            cleanupSlot_ = slot;
            break;
        }
        const int e = errno;
        UnregisterTemporary(slot);
        errno = e;
        if (e != EEXIST || attempt >= 100) {
            return FailAndAbandon("cannot create " + finalPath_);
        }
    }
    tempPath_ = sibling; // from here on a named temporary, removed on failure
    return PlaceAtFinal();
}

// Moves the named temporary to the final name. A regular file there is
// exchanged with it rather than overwritten, so that it is not lost before
// the new one is in place: afterwards the temporary's name holds the old
// file, which is removed at once, or held for Withdraw until Release when
// the commit is undoable. Anything else there (a link, a folder) is renamed
// over as a plain rename does, or refused.
bool AtomicOutputFile::PlaceAtFinal() {
    struct stat st {};
    const bool regular = ::lstat(finalPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (regular && ::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, finalPath_.c_str(),
                               RENAME_EXCHANGE) == 0) {
        if (options_.undoable) {
            heldPath_ = tempPath_;
            heldSlot_ = cleanupSlot_;
        } else {
            ::unlink(tempPath_.c_str());
            UnregisterTemporary(cleanupSlot_);
        }
    } else if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        // (A file system without exchanges, FAT for one, takes the rename.)
        return FailAndAbandon("cannot create " + finalPath_);
    } else {
        UnregisterTemporary(cleanupSlot_);
    }
    cleanupSlot_ = -1;
    tempPath_.clear();
    return true;
}

bool AtomicOutputFile::Commit(bool replaceExisting) {
    existed_ = false;
    ReleaseCommitted();
    Release();
    if (fd_ < 0) {
        errno = EBADF;
        return Fail("the file is not open");
    }
    if (!synced_ && !Sync()) {
        return false;
    }
    if (tempPath_.empty()) {
        if (!LinkAnonymous(replaceExisting)) {
            return false;
        }
        committedFd_ = fd_; // the data is on the disk already
        fd_ = -1;
    } else {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            return FailAndAbandon("cannot write " + tempPath_);
        }
        // Held (read-only) for Withdraw; reopened now that the data is out.
        committedFd_ = ::open(tempPath_.c_str(), O_RDONLY | O_CLOEXEC);
        int r = 0;
        if (replaceExisting) {
            if (!PlaceAtFinal()) {
                const int e = errno;
                ReleaseCommitted();
                errno = e;
                return false;
            }
        } else {
            r = ::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, finalPath_.c_str(),
                            RENAME_NOREPLACE);
            if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // The file system cannot refuse by itself: test first.
                std::error_code ec;
                if (std::filesystem::exists(finalPath_, ec)) {
                    errno = EEXIST;
                } else {
                    r = std::rename(tempPath_.c_str(), finalPath_.c_str());
                }
            }
        }
        if (r != 0) {
            existed_ = !replaceExisting && errno == EEXIST;
            const int e = errno;
            ReleaseCommitted();
            errno = e;
            return FailAndAbandon("cannot create " + finalPath_);
        }
        if (!tempPath_.empty()) { // moved by the no-replace rename
            UnregisterTemporary(cleanupSlot_);
            cleanupSlot_ = -1;
            tempPath_.clear();
        }
    }
    // The new name is durable only once the folder itself is on the disk.
    const int dirFd = ::open(FolderOf(finalPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool AtomicOutputFile::Withdraw() {
    if (committedFd_ < 0) {
        return false;
    }
    struct stat ours {};
    struct stat named {};
    const bool same = ::fstat(committedFd_, &ours) == 0 &&
                      ::lstat(finalPath_.c_str(), &named) == 0 && ours.st_dev == named.st_dev &&
                      ours.st_ino == named.st_ino;
    ReleaseCommitted();
    if (!same) {
        Release();
        return false;
    }
    if (!heldPath_.empty() && ::renameat2(AT_FDCWD, heldPath_.c_str(), AT_FDCWD, finalPath_.c_str(),
                                          RENAME_EXCHANGE) == 0) {
        // The replaced file is back; ours now has the held name.
        Release();
        return true;
    }
    Release();
    return ::unlink(finalPath_.c_str()) == 0;
}

void AtomicOutputFile::Release() {
    if (!heldPath_.empty()) {
        ::unlink(heldPath_.c_str());
        heldPath_.clear();
    }
    UnregisterTemporary(heldSlot_);
    heldSlot_ = -1;
}

void AtomicOutputFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    UnregisterTemporary(cleanupSlot_);
    cleanupSlot_ = -1;
    synced_ = false;
}

} // namespace playcore
