#include "files/SourceWatcher.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace kestrel {

namespace {

struct MountLine {
    int id = -1;
    std::string point;
};

// Mount points in mountinfo escape space, tab, newline and backslash as
// three octal digits.
std::string Unescape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// Fields 1 (mount id) and 5 (mount point) of every line; empty when the
// table cannot be read.
std::vector<MountLine> ReadMounts(const std::string& mountInfoPath) {
    std::ifstream in(mountInfoPath.empty() ? std::string("/proc/self/mountinfo") : mountInfoPath);
    std::vector<MountLine> mounts;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MountLine m;
        std::string parent, device, root, point;
        if (fields >> m.id >> parent >> device >> root >> point) {
            m.point = Unescape(point);
            mounts.push_back(std::move(m));
        }
    }
    return mounts;
}

bool IsUnder(const std::string& path, const std::string& mountPoint) {
    if (mountPoint == "/") {
        return !path.empty() && path.front() == '/';
    }
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

std::string Canonical(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string out(resolved);
    std::free(resolved);
    return out;
}

} // namespace

std::optional<SourceIdentity> IdentifySource(const std::string& path,
                                             const std::string& mountInfoPath) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    SourceIdentity identity;
    identity.device = st.st_dev;
    const std::string canonical = Canonical(path);
    // The last of the longest matching mount points is the one on top.
    for (const MountLine& m : ReadMounts(mountInfoPath)) {
        if (IsUnder(canonical, m.point) && m.point.size() >= identity.mountPoint.size()) {
            identity.mountId = m.id;
            identity.mountPoint = m.point;
        }
    }
    return identity;
}

bool SourceStillPresent(const std::string& watched, const std::string& source,
                        const std::optional<SourceIdentity>& was,
                        const std::string& mountInfoPath) {
    struct stat st {};
    if (::stat(watched.c_str(), &st) != 0) {
        return false;
    }
    if (!was) {
        return true;
    }
    const std::string& examined = source.empty() ? watched : source;
    if (::stat(examined.c_str(), &st) != 0) {
        // The source itself was there when it was identified: a folder
        // source deleted or moved away below a parent that stays is gone.
        // Other failures (a slow or unreadable device) give no verdict.
        if (errno == ENOENT || errno == ENOTDIR) {
            return false;
        }
    } else if (st.st_dev != was->device) {
        return false; // another file system now answers at that path
    }
    if (was->mountId >= 0) {
        const std::vector<MountLine> mounts = ReadMounts(mountInfoPath);
        if (mounts.empty()) {
            return true; // the table cannot be read now: no verdict from it
        }
        for (const MountLine& m : mounts) {
            if (m.id == was->mountId) {
                return true;
            }
        }
        return false;
    }
    return true;
}

SourceWatcher::SourceWatcher(std::function<void()> onGone, std::string mountInfoPath)
    : onGone_(std::move(onGone)), mountInfoPath_(std::move(mountInfoPath)) {
    thread_ = std::thread([this] { Run(); });
}

SourceWatcher::~SourceWatcher() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SourceWatcher::SetWatchedPath(const std::string& path, const std::string& source) {
    // Identified here, on the caller's thread, while the source is known to
    // be present.
    std::optional<SourceIdentity> identity;
    if (!path.empty()) {
        identity = IdentifySource(source.empty() ? path : source, mountInfoPath_);
    }
    {
        std::lock_guard lock(mutex_);
        path_ = path;
        source_ = source;
        identity_ = std::move(identity);
        vanished_ = false;
    }
    wake_.notify_all();
}

std::string SourceWatcher::WatchedPath() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void SourceWatcher::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (!path_.empty()) {
            const std::string path = path_;
            const std::string source = source_;
            const std::optional<SourceIdentity> identity = identity_;
            // The file system is asked without the lock, so a slow or hung
            // device never holds up the user-interface thread.
            lock.unlock();
            const bool present = SourceStillPresent(path, source, identity, mountInfoPath_);
            lock.lock();
            // Only a verdict on the path still watched counts.
            if (!present && !stop_ && path_ == path && source_ == source) {
                path_.clear();
                vanished_ = true;
                lock.unlock();
                onGone_();
                lock.lock();
                continue;
            }
        }
        wake_.wait_for(lock, kPeriod, [this] { return stop_; });
    }
}

} // namespace kestrel
