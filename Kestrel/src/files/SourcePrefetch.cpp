#include "files/SourcePrefetch.h"

#include <playcore/DirectoryEntry.h>
#include <playcore/FolderScan.h>
#include <playcore/RecordingFileFacts.h>
#include <playcore/RecordingNames.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace kestrel {

SourcePrefetch::SourcePrefetch(std::string path, playcore::SourceKind kind,
                               playcore::RecordingFileFacts& facts, std::function<void()> done,
                               std::function<void(int)> beforeRead, std::function<void()> progress)
    : path_(std::move(path)), kind_(kind), facts_(facts), done_(std::move(done)),
      beforeRead_(std::move(beforeRead)), progress_(std::move(progress)) {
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
        Read(path_);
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
    // In the scan's order, so that what it takes first is read first.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), playcore::NameLess);
    for (const std::string& name : names) {
        if (cancel_) {
            break;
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
            Read(full);
        }
    }
}

void SourcePrefetch::Read(const std::string& file) {
    if (beforeRead_) {
        beforeRead_(files_.load());
    }
    // The folder track reads the main file of a recording, or the rear
    // file of one without a main file: only those have their GPS kept.
    // (A rear file's partner is nearly always the same name with the
    // camera letter swapped: one stat before the full search.)
    const std::string_view name = playcore::FileNamePart(file);
    bool track = playcore::IsMainFileName(name);
    if (!track && playcore::IsRearFileName(name)) {
        std::string sameName = file;
        sameName[sameName.size() - 5] = 'M';
        struct stat st {};
        track = ::stat(sameName.c_str(), &st) != 0 && playcore::FindPartnerFile(file).empty();
    }
    facts_.Read(file, track);
    if (++files_ % kProgressFiles == 0 && progress_) {
        progress_();
    }
}

} // namespace kestrel
