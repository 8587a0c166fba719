// Reads, on a worker thread, what the scans and the folder track of a source
// need of every recording file in the folders the scan enters - its size,
// the complete-recording check, the GPS samples of a recording's main file -
// into the source's RecordingFileFacts, opening each file once. A cold card
// of thousands of recordings takes seconds to read; the user interface stays
// free meanwhile and runs the scan from those facts without opening a single
// recording. Each folder is read in the scan's name order, so a folder's
// list can fill from its first names while the rest is still being read.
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

namespace playcore {
class RecordingFileFacts;
}

namespace kestrel {

class SourcePrefetch {
public:
    // `done` runs on the worker thread when the walk ends (also when
    // cancelled); `beforeRead`, when given, runs there before each file is
    // read, with the number read so far, and `progress` after every
    // kProgressFiles files read.
    // `facts` must outlive the object; it is written from the worker.
    SourcePrefetch(std::string path, playcore::SourceKind kind, playcore::RecordingFileFacts& facts,
                   std::function<void()> done, std::function<void(int filesRead)> beforeRead = {},
                   std::function<void()> progress = {});

    // Files read between two progress reports: a few milliseconds of reading.
    static constexpr int kProgressFiles = 32;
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
    void Read(const std::string& file);

    std::string path_;
    playcore::SourceKind kind_;
    playcore::RecordingFileFacts& facts_;
    std::function<void()> done_;
    std::function<void(int)> beforeRead_;
    std::function<void()> progress_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> files_{0};
    mutable std::mutex mutex_;
    std::condition_variable finishedCv_;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace kestrel
