#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace player::conversion {

// The muxer's output: a scratch file in the output's folder that has no
// name from the start (unlinked right after it is made), so nothing of it
// outlives the run, whatever ends it.
class ScratchFile {
public:
    ~ScratchFile() {
        if (io_ != nullptr) {
            // The context does not own its buffer (which it may have
            // replaced): it is freed here, then the context.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    bool Create(const std::string& outputPath, std::string* error) {
        const std::filesystem::path out(outputPath);
        const std::filesystem::path folder = out.parent_path().empty() ? "." : out.parent_path();
        std::string pattern = (folder / ("." + out.filename().string() + ".enc.XXXXXX")).string();
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) {
            *error = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
            return false;
        }
        ::unlink(pattern.c_str());
        constexpr int kBuffer = 1 << 20;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
        io_ = avio_alloc_context(buffer, kBuffer, 1, this, nullptr, &ScratchFile::WritePacket,
                                 &ScratchFile::Seek);
        if (io_ == nullptr) {
            av_free(buffer);
            *error = "out of memory";
            return false;
        }
        return true;
    }

    AVIOContext* io() const { return io_; }
    // A path that opens this file while it is open here.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    const std::string& writeError() const { return writeError_; }

private:
    static int WritePacket(void* opaque, uint8_t* data, int size) {
        auto* self = static_cast<ScratchFile*>(opaque);
        int done = 0;
        while (done < size) {
            const ssize_t n = ::write(self->fd_, data + done, static_cast<size_t>(size - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                const int e = n < 0 ? errno : ENOSPC;
                self->writeError_ = std::string("cannot write the output: ") + std::strerror(e);
                return AVERROR(e);
            }
            done += static_cast<int>(n);
        }
        return size;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<ScratchFile*>(opaque);
        if (whence == AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(self->fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(self->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
    }

    int fd_ = -1;
    AVIOContext* io_ = nullptr;
    std::string writeError_;
};

} // namespace player::conversion
