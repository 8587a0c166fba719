// What the scans and the folder track need of each recording file of a
// source - its size, the complete-recording check and the GPS samples of its
// sensor box - read with one open per file by a worker, so that the thread
// that lists the source (the user interface) opens none of them.
//
// A fact stands for the file found at reading time: it is keyed by device
// and inode and used only while the file keeps its size and modification
// time, checked by a stat of the path (no open). A file that changed, or one
// the worker did not reach, has no fact: the caller reads it itself.
// Every member may be called from any thread.
#pragma once

#include "playcore/GpsSample.h"
#include "playcore/MovieProbe.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace playcore {

class MappedFile;

// Appends the GPS samples of the file's first "gps0" box among its top-level
// boxes (indices from 0, frames index × 100); false with `error` set to the
// path and the reason when the file cannot be read.
bool AppendFileGps(MappedFile& file, std::vector<GpsSample>* out, std::string* error);

struct RecordingFileFact {
    uint64_t size = 0;
    RecordingCompleteness completeness = RecordingCompleteness::Unreadable;
    std::string unreadable; // why the file could not be opened
};

class RecordingFileFacts {
public:
    // Opens `path` once: its size, the complete-recording check and, with
    // `withGps`, its GPS samples (kept until TakeGps hands them over).
    void Read(const std::string& path, bool withGps);
    // What Read found for the file now at `path`, or nothing (a stat only).
    std::optional<RecordingFileFact> Find(const std::string& path) const;
    // Appends the GPS samples Read kept for the file now at `path` and lets
    // go of them; true when it had them (false with `error` set when the
    // file's box could not be read then), nothing when it has none.
    std::optional<bool> TakeGps(const std::string& path, std::vector<GpsSample>* out,
                                std::string* error);
    void Clear();
    std::size_t size() const;

private:
    struct Entry {
        uint64_t size = 0;
        int64_t mtimeSec = 0;
        int64_t mtimeNsec = 0;
        RecordingFileFact fact;
        bool gpsRead = false;
        bool gpsOk = false;
        // The names (hard links) read with GPS that have not taken it yet.
        int gpsTakers = 0;
        std::vector<GpsSample> gps;
        std::string gpsError;
    };
    using Key = std::pair<dev_t, ino_t>;
    // The entry of the file now at `path` (under the lock), or null.
    Entry* Current(const std::string& path);

    mutable std::mutex mutex_;
    std::map<Key, Entry> entries_;
};

} // namespace playcore
