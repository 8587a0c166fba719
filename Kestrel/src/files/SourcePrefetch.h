// Reads ahead the bytes a scan of a source will read - the first 260 and the
// last 85 bytes of every recording file, in the folders the scan enters - on
// a worker thread, so that the scan itself then runs from the page cache.
// A cold card of a thousand recordings takes seconds to read; the user
// interface stays free meanwhile and runs the scan (tens of milliseconds
// once the bytes are cached) when the read-ahead is done.
//
// One object per read-ahead: it owns its thread, which it joins when
// destroyed (Cancel makes that quick: the walk stops at the next file).
// Only regular files are opened (without blocking, so a FIFO under a
// recording name cannot hang the walk); folders are entered to the scan's
// depth of 3 at most, so a symbolic-link loop ends there.
#pragma once

#include <playcore/SourceKind.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kestrel {

class SourcePrefetch {
public:
    // `done` runs on the worker thread when the walk ends (also when
    // cancelled); `before`, when given, runs there before the walk.
    SourcePrefetch(std::string path, playcore::SourceKind kind, std::function<void()> done,
                   std::function<void()> before = {});
    ~SourcePrefetch();
    SourcePrefetch(const SourcePrefetch&) = delete;
    SourcePrefetch& operator=(const SourcePrefetch&) = delete;

    void Cancel() { cancel_ = true; }
    // Waits up to `limit` for the walk to end (`done` included); true when it has.
    bool WaitFor(std::chrono::milliseconds limit);
    bool finished() const;
    int filesRead() const { return files_.load(); }

private:
    void Run();
    void Walk(const std::string& folder, int depth, bool recordingFoldersOnly);
    void ReadEnds(const std::string& file);

    std::string path_;
    playcore::SourceKind kind_;
    std::function<void()> done_;
    std::function<void()> before_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> files_{0};
    mutable std::mutex mutex_;
    std::condition_variable finishedCv_;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace kestrel
