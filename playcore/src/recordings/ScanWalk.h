// The walk the folder scans share (FolderScan.cpp, FolderFill.cpp): what a
// scan may enter, the folder's names for the partner search, and the walk
// over one source with its reporter.
#pragma once

#include "playcore/DirectoryEntry.h"
#include "playcore/FolderScan.h"
#include "playcore/MovieProbe.h"
#include "playcore/RecordingFileFacts.h"
#include "playcore/RecordingNames.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace playcore::scanwalk {

inline bool IsDotEntry(const DirectoryEntry& e) {
    return e.name == "." || e.name == "..";
}

// A directory the scans may enter.
inline bool IsScannableDirectory(const DirectoryEntry& e) {
    return e.isDirectory && !IsDotEntry(e) && !IsTrashFolderName(e.name);
}

// The non-directory names of a listing, for the partner search.
inline FolderFileNames FileNamesOf(const DirectoryListing& entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const DirectoryEntry& e : entries) {
        if (!e.isDirectory) {
            names.push_back(e.name);
        }
    }
    return FolderFileNames(std::move(names));
}

// One walk over a source (see the header): its real path, the folders it
// entered and the reporter.
class ScanWalk {
public:
    ScanWalk(const std::string& source, const ScanReporter& report, const RecordingFileFacts* facts)
        : report_(report), facts_(facts) {
        char* real = ::realpath(source.c_str(), nullptr);
        if (real != nullptr) {
            root_ = real;
            std::free(real);
        }
        struct stat st {};
        if (::stat(source.c_str(), &st) == 0) {
            visited_.insert({st.st_dev, st.st_ino});
        }
    }

    void Report(const std::string& path, const std::string& why) const {
        if (report_) {
            report_(path, why);
        }
    }

    // Whether the folder entry may be entered (and, with `mark`, notes it as
    // entered): not seen before in this walk, and a link only to a folder
    // inside the source.
    bool MayEnter(const std::string& full, const DirectoryEntry& e, bool mark) {
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0) {
            Report(full, std::strerror(errno));
            return false;
        }
        if (visited_.count({st.st_dev, st.st_ino}) != 0) {
            if (e.isSymlink) {
                Report(full, "a link to a folder the scan already covers; not followed");
            }
            return false;
        }
        if (e.isSymlink) {
            char* real = ::realpath(full.c_str(), nullptr);
            const std::string target = real != nullptr ? real : "";
            std::free(real);
            const bool inside = !root_.empty() && target.size() > root_.size() &&
                                target.compare(0, root_.size(), root_) == 0 &&
                                (root_ == "/" || target[root_.size()] == '/');
            if (!inside) {
                Report(full,
                       "a link to a folder outside the source (" + target + "); not followed");
                return false;
            }
        }
        if (mark) {
            visited_.insert({st.st_dev, st.st_ino});
        }
        return true;
    }

    bool List(const std::string& path, DirectoryListing& entries) const {
        int error = 0;
        const bool listed = ListDirectory(path, entries, &error);
        if (error != 0) {
            Report(path, std::string(listed ? "the folder's listing broke off: "
                                            : "the folder cannot be listed: ") +
                             std::strerror(error));
        }
        return listed;
    }

    // A complete recording file; a file with a recording's name that cannot
    // be opened is reported.
    bool IsCompleteRecordingFile(const std::string& full) const {
        if (!IsRecordingFileName(full)) {
            return false;
        }
        std::string why;
        const std::optional<RecordingFileFact> fact =
            facts_ != nullptr ? facts_->Find(full) : std::nullopt;
        if (fact ? fact->completeness == RecordingCompleteness::Complete
                 : IsCompleteRecording(full, &why)) {
            return true;
        }
        if (fact) {
            why = fact->unreadable;
        }
        if (!why.empty()) {
            Report(full, "cannot be read: " + why);
        }
        return false;
    }

private:
    const ScanReporter& report_;
    const RecordingFileFacts* facts_;
    std::string root_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

} // namespace playcore::scanwalk
