// The file manager's source watcher: a thread that looks at the watched path
// every 100 ms and reports once when the source has gone - an SD card pulled,
// a folder source deleted or moved away, a folder's parent moved away.
//
// "Gone" is more than "the path no longer exists": when a card is pulled its
// mount point often stays behind as an empty folder. So the watcher also
// remembers, when the path is set, the file system the path lies on (device
// number) and the mount that holds it (mount id and mount point from
// /proc/self/mountinfo), and treats the source as gone when the path's
// device changes or that mount leaves the mount table.
//
// The report is one call of `onGone` on the watcher thread (the owner posts a
// message from it); the watched path is emptied before the call, so one
// disappearance reports once. The thread is started by the constructor and
// stopped and joined by the destructor.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kestrel {

// Where a path lies: its device and the mount that holds it.
struct SourceIdentity {
    dev_t device = 0;
    int mountId = -1;       // -1 when the mount table could not be read
    std::string mountPoint; // the longest mount point that is a prefix of the path
};

// The identity of an existing path; nothing when it cannot be examined.
// `mountInfo` is the text of a mountinfo file (tests); the process's own when empty.
std::optional<SourceIdentity> IdentifySource(const std::string& path,
                                             const std::string& mountInfoPath = {});

// Whether the source is still there: `watched` exists and, when `source` was
// identified (`was`), `source` still exists (a failure other than "no such
// file" gives no verdict), lies on the device it was identified on and its
// mount is still in the mount table.
bool SourceStillPresent(const std::string& watched, const std::string& source,
                        const std::optional<SourceIdentity>& was,
                        const std::string& mountInfoPath = {});

class SourceWatcher {
public:
    static constexpr std::chrono::milliseconds kPeriod{100};

    explicit SourceWatcher(std::function<void()> onGone, std::string mountInfoPath = {});
    ~SourceWatcher();
    SourceWatcher(const SourceWatcher&) = delete;
    SourceWatcher& operator=(const SourceWatcher&) = delete;

    // Starts watching `path` ("" stops watching): it must go on existing,
    // and `source` (the source itself, which lies below `path` for a folder
    // source; `path` when empty) must stay on the file system and mount it
    // was on now. User-interface thread.
    void SetWatchedPath(const std::string& path, const std::string& source = {});
    std::string WatchedPath() const;
    // Set when a disappearance was reported; cleared by SetWatchedPath.
    bool vanished() const { return vanished_.load(); }

private:
    void Run();

    std::function<void()> onGone_;
    std::string mountInfoPath_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::string path_;
    std::string source_;
    std::optional<SourceIdentity> identity_;
    bool stop_ = false;
    std::atomic<bool> vanished_{false};
    std::thread thread_;
};

} // namespace kestrel
