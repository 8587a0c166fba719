#include "files/SourcePrefetch.h"

#include <playcore/FolderScan.h>
#include <playcore/RecordingNames.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace kestrel {

namespace {

// What the complete-recording check reads of a file.
constexpr off_t kHeadBytes = 260;
constexpr off_t kTailBytes = 85;

} // namespace

SourcePrefetch::SourcePrefetch(std::string path, playcore::SourceKind kind,
                               std::function<void()> done, std::function<void()> before)
    : path_(std::move(path)), kind_(kind), done_(std::move(done)), before_(std::move(before)) {
    thread_ = std::thread([this] { Run(); });
}

SourcePrefetch::~SourcePrefetch() {
    cancel_ = true;
    thread_.join();
}

bool SourcePrefetch::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return finishedCv_.wait_for(lock, limit, [this] { return finished_; });
}

bool SourcePrefetch::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

void SourcePrefetch::Run() {
    if (before_) {
        before_();
    }
    switch (kind_) {
    case playcore::SourceKind::Removable:
        // The tree scan enters recording folders only, to depth 3.
        Walk(path_, 0, true);
        break;
    case playcore::SourceKind::Folder:
        // The folder's own recordings; its subfolders are listed, not read.
        Walk(path_, playcore::kMaxScanDepth, false);
        break;
    case playcore::SourceKind::File:
        ReadEnds(path_);
        break;
    case playcore::SourceKind::None:
        break;
    }
    if (done_) {
        done_();
    }
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    finishedCv_.notify_all();
}

void SourcePrefetch::Walk(const std::string& folder, int depth, bool recordingFoldersOnly) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return; // unreadable: the scan gets nothing from it either
    }
    while (!cancel_) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string full = folder + "/" + name;
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (depth < playcore::kMaxScanDepth && !playcore::IsTrashFolderName(name) &&
                (!recordingFoldersOnly || playcore::IsRecordingFolderName(name))) {
                Walk(full, depth + 1, recordingFoldersOnly);
            }
        } else if (S_ISREG(st.st_mode) && playcore::IsRecordingFileName(full)) {
            ReadEnds(full);
        }
    }
    ::closedir(dir);
}

void SourcePrefetch::ReadEnds(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::array<char, 512> buffer{};
        [[maybe_unused]] ssize_t n = ::pread(fd, buffer.data(), kHeadBytes, 0);
        if (st.st_size > kTailBytes) {
            n = ::pread(fd, buffer.data(), kTailBytes, st.st_size - kTailBytes);
        }
        ++files_;
    }
    ::close(fd);
}

} // namespace kestrel
