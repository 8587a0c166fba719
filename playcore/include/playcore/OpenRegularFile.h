// Opening a file that is to be read as a recording (or any data file).
//
// A plain open() of a FIFO waits for a writer, forever when none comes; a
// device may block or have side effects. The open here never waits
// (O_NONBLOCK) and keeps the descriptor only for a regular file, so a FIFO
// or device planted under a recording's name is refused at once, before
// any byte is read.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace playcore {

// errno after OpenRegularFile refused something that is not a regular file.
inline constexpr int kNotRegularFile = EINVAL;

// How many files the calling thread has opened through OpenRegularFile: lets
// a benchmark or a test see which thread touches the recordings (the window
// must leave that to its workers).
inline std::uint64_t& OpenedOnThisThread() {
    static thread_local std::uint64_t opened = 0;
    return opened;
}

// A read-only, close-on-exec descriptor of the regular file at `path`
// (links followed), or -1 with errno set (kNotRegularFile for a FIFO,
// device, socket or folder). `st`, when given, receives the file's status.
inline int OpenRegularFile(const std::string& path, struct stat* st = nullptr) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return -1;
    }
    ++OpenedOnThisThread();
    struct stat own {};
    struct stat* s = st != nullptr ? st : &own;
    if (::fstat(fd, s) != 0 || !S_ISREG(s->st_mode)) {
        const int e = S_ISREG(s->st_mode) ? errno : kNotRegularFile;
        ::close(fd);
        errno = e;
        return -1;
    }
    // Reads of a regular file never block; the flag is dropped so that the
    // descriptor behaves as a plain one wherever it is handed on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The reason OpenRegularFile failed, for a message: the system's text, or
// "not a regular file".
inline std::string OpenRegularFileError(int error) {
    return error == kNotRegularFile ? std::string("not a regular file") : std::strerror(error);
}

} // namespace playcore
