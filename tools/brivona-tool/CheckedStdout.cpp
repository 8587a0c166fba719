#include "CheckedStdout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The first errno of a refused write to file descriptor 1. The stream is
// the process's stdout, so its error is process state as well.
int g_writeError = 0;

ssize_t WriteOut(void*, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (g_writeError == 0) {
                g_writeError = n < 0 ? errno : EIO;
            }
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

void UseCheckedStdout() {
    cookie_io_functions_t io{};
    io.write = WriteOut;
    std::FILE* out = ::fopencookie(nullptr, "w", io);
    if (out == nullptr) {
        return; // the plain stream still fails at the final flush
    }
    // A terminal sees each line as it is printed, as with the plain stream.
    std::setvbuf(out, nullptr, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = out;
}

int FinishStdout(int status) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) {
        return status;
    }
    int e = g_writeError != 0 ? g_writeError : errno;
    if (e == 0) {
        e = EIO;
    }
    std::fprintf(stderr, "brivona-tool: cannot write the output: %s\n", std::strerror(e));
    return 1;
}
