/*
 * Caches what a scan learned about each recording file, keyed by device and inode: its size, its
 * completeness or why it cannot be opened, and, when asked, its decoded GPS samples. Read does the
 * file work without the lock and takes the lock only to store the entry. Find and TakeGps look the
 * path up again and accept the entry only while its size and modification time still match.
 * TakeGps hands the samples out once per name that read them and frees them after the last.
 */
#include "playcore/RecordingFileFacts.h"

#include "playcore/MappedFile.h"
#include "playcore/OpenRegularFile.h"
#include "playcore/SensorDecoder.h"
#include "playcore/TagScan.h"

#include <span>

namespace playcore {

// Appends to out the records of each "gps0" box the walk finds within kSearchWindow. A failed walk
// leaves an error that starts with the file's path.
bool AppendFileGps(MappedFile& file, std::vector<GpsSample>* out, std::string* error) {
    TagDescriptor gps0("gps0", [out](const ScanView& view) {
        DecodeSensorRecords(std::span<const uint8_t>(view.data, view.size), out, nullptr);
        return 0;
    });
    const ScanResult scan = BoxWalk(file, gps0, nullptr, kSearchWindow, 0);
    if (!scan.ok()) {
        *error = file.path() + ": " + (scan.error.empty() ? "cannot be read" : scan.error);
        return false;
    }
    return true;
}

void RecordingFileFacts::Read(const std::string& path, bool withGps) {
    Entry entry;
    struct stat st {};
    const int fd = OpenRegularFile(path, &st);
    if (fd < 0) {
        entry.fact.unreadable = OpenRegularFileError(errno);
        // Keyed by what the name leads to now; nothing to key when it is gone.
        if (::stat(path.c_str(), &st) != 0) {
            return;
        }
    } else {
        entry.fact.size = static_cast<uint64_t>(st.st_size);
        entry.fact.completeness = CheckOpenRecordingCompleteness(fd, entry.fact.size);
        if (withGps) {
            MappedFile file;
            // In this branch the descriptor goes to the mapped file rather than being closed here.
            file.Adopt(fd, path, entry.fact.size);
            entry.gpsRead = true;
            entry.gpsOk = AppendFileGps(file, &entry.gps, &entry.gpsError);
        } else {
            ::close(fd);
        }
    }
    // Size and modification time come from the same stat as the key, so Current can later tell
    // whether the file has changed.
    entry.size = static_cast<uint64_t>(st.st_size);
    entry.mtimeSec = st.st_mtim.tv_sec;
    entry.mtimeNsec = st.st_mtim.tv_nsec;
    std::lock_guard lock(mutex_);
    Entry& stored = entries_[Key(st.st_dev, st.st_ino)];
    // Another name of a file already read (a hard link) adds one more
    // taker of the same samples.
    const bool again = stored.gpsRead && entry.gpsRead && stored.size == entry.size &&
                       stored.mtimeSec == entry.mtimeSec && stored.mtimeNsec == entry.mtimeNsec;
    // A first read with samples counts 1 taker. A second name read with the same size and times
    // counts 2. A read without samples counts 0.
    entry.gpsTakers = again ? stored.gpsTakers + 1 : (entry.gpsRead ? 1 : 0);
    stored = std::move(entry);
}

// Callers hold mutex_. Returns null when the path no longer resolves, or when its file differs in
// size or modification time from the one that was read.
RecordingFileFacts::Entry* RecordingFileFacts::Current(const std::string& path) {
    struct stat st {};
    if (entries_.empty() || ::stat(path.c_str(), &st) != 0) {
        return nullptr;
    }
    const auto it = entries_.find(Key(st.st_dev, st.st_ino));
    if (it == entries_.end() || it->second.size != static_cast<uint64_t>(st.st_size) ||
        it->second.mtimeSec != st.st_mtim.tv_sec || it->second.mtimeNsec != st.st_mtim.tv_nsec) {
        return nullptr;
    }
    return &it->second;
}

std::optional<RecordingFileFact> RecordingFileFacts::Find(const std::string& path) const {
    std::lock_guard lock(mutex_);
    // Current does not change the map; the cast only lets this const lookup share it.
    const Entry* entry = const_cast<RecordingFileFacts*>(this)->Current(path);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->fact;
}

std::optional<bool> RecordingFileFacts::TakeGps(const std::string& path,
                                                std::vector<GpsSample>* out, std::string* error) {
    std::lock_guard lock(mutex_);
    Entry* entry = Current(path);
    if (entry == nullptr || !entry->gpsRead) {
        return std::nullopt;
    }
    // The last name that reads them lets the samples go.
    if (--entry->gpsTakers <= 0) {
        entry->gpsRead = false;
    }
    // A failed read reports its error to each name that takes it.
    if (!entry->gpsOk) {
        *error = entry->gpsError;
        return false;
    }
    out->insert(out->end(), entry->gps.begin(), entry->gps.end());
    if (!entry->gpsRead) {
        std::vector<GpsSample>().swap(entry->gps);
    }
    return true;
}

void RecordingFileFacts::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::size_t RecordingFileFacts::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace playcore
