/*
 * Gathers the GPS samples of a list of recordings into one vector behind a mutex. Read refills it
 * path by path, taking the samples a RecordingFileFacts pass already decoded when it still holds
 * them, and mapping and scanning the file otherwise. Free gives the memory back, and Samples and
 * size read under the same lock.
 */
#include "playcore/FolderGpsList.h"

#include "playcore/MappedFile.h"

#include <new>

namespace playcore {

bool FolderGpsList::Read(const std::vector<std::string>& paths, std::string* error,
                         RecordingFileFacts* facts) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping with an empty vector frees the capacity too, not just the elements.
    std::vector<GpsSample>().swap(samples_);
    std::string reason;
    try {
        for (const std::string& path : paths) {
            // nullopt means the facts hold no current samples for this path, so the file is opened
            // and read here instead.
            std::optional<bool> read =
                facts != nullptr ? facts->TakeGps(path, &samples_, &reason) : std::nullopt;
            if (!read) {
                MappedFile file;
                std::string why;
                read = file.Open(path, &why) ? AppendFileGps(file, &samples_, &reason)
                                             : (reason = path + ": " + why, false);
            }
            if (!*read) {
                if (error != nullptr) {
                    *error = reason;
                }
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        if (error != nullptr) {
            *error = "out of memory";
        }
        return false;
    }
    return true;
}

void FolderGpsList::Free() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<GpsSample>().swap(samples_);
}

std::vector<GpsSample> FolderGpsList::Samples() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_;
}

std::size_t FolderGpsList::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_.size();
}

} // namespace playcore
