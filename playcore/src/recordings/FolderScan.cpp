/*
 * Builds recording lists from folders of camera files. Each scan lists a folder, sorts the
 * entries, pairs each complete main or rear file with its partner from the same listing, and
 * appends one descriptor per pair not listed yet. ScanForTreeIn also adds folder items to a tree,
 * recursing only into recording-named folders and counting their recordings upward.
 * ScanRecursiveIn goes through every scannable folder, directories first, appending each
 * subfolder's recordings after its own. ScanFlat and AddSingleFile pair without recursion, and
 * ListedPaths depends on scans only appending to the list it indexes.
 */
#include "playcore/FolderScan.h"

#include "ScanWalk.h"

#include "playcore/DirectoryEntry.h"
#include "playcore/MovieProbe.h"
#include "playcore/RecordingFileFacts.h"
#include "playcore/RecordingNames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unordered_set>

namespace playcore {
namespace {

using scanwalk::FileNamesOf;
using scanwalk::IsScannableDirectory;
using scanwalk::ScanWalk;

// The mainPath and rearPath values of a list, brought up to date with what
// the scan appended before each test, so that pairing's "already listed"
// test is a lookup instead of a walk over the whole list. Scans only append
// to the lists they pair against.
class ListedPaths {
public:
    explicit ListedPaths(const RecordingList& list) : list_(list) {}

    // Indexes only the entries appended since the last call, so a folder of n files costs O(n)
    // overall instead of O(n²). An empty main or rear never counts as listed.
    bool Listed(const std::string& main, const std::string& rear) {
        for (; indexed_ < list_.size(); ++indexed_) {
            mains_.insert(list_[indexed_].mainPath);
            rears_.insert(list_[indexed_].rearPath);
        }
        return (!main.empty() && mains_.count(main) != 0) ||
               (!rear.empty() && rears_.count(rear) != 0);
    }

private:
    // Held by reference: the list must outlive this object, and removing or reordering entries
    // would leave the index stale.
    const RecordingList& list_;
    std::size_t indexed_ = 0;
    std::unordered_set<std::string> mains_;
    std::unordered_set<std::string> rears_;
};

// PairRecordingFile with the partner looked up in the folder's listing and
// the listed paths looked up in the index.
bool PairListedFile(const std::string& path, const FolderFileNames& names, ListedPaths& listed,
                    std::string& main, std::string& rear) {
    // Returns false both for names that are neither main nor rear and for pairs already listed.
    // main and rear are still overwritten in the second case.
    const std::string_view name = FileNamePart(path);
    if (IsMainFileName(name)) {
        main = path;
        rear = FindPartnerFile(path, &names);
    } else if (IsRearFileName(name)) {
        rear = path;
        main = FindPartnerFile(path, &names);
    } else {
        return false;
    }
    return !listed.Listed(main, rear);
}

// A cached fact, when present, decides without opening the file. Otherwise the file's trailer is
// read.
bool IsCompleteRecordingFile(const std::string& full, const RecordingFileFacts* facts) {
    if (!IsRecordingFileName(full)) {
        return false;
    }
    if (facts != nullptr) {
        if (const std::optional<RecordingFileFact> fact = facts->Find(full)) {
            return fact->completeness == RecordingCompleteness::Complete;
        }
    }
    return IsCompleteRecording(full);
}

bool ScanForTreeIn(ScanWalk& walk, FolderTree* tree, const std::string& path, TreeItem parentItem,
                   RecordingList& recordings, RecordingList* folders, bool recursive,
                   bool addRecordings, int* counter, int depth, DescriptorCounters& counters);
bool ScanRecursiveIn(ScanWalk& walk, const std::string& path, RecordingList& recordings,
                     int* fileCounter, int depth, DescriptorCounters& counters);

} // namespace

// Matches ".Trash" exactly and any name starting with ".Trash-".
bool IsTrashFolderName(const std::string& name) {
    return name == ".Trash" || name.rfind(".Trash-", 0) == 0;
}

// Camera and joined names go first and everything else after, each group in name order. Both steps
// are stable, so equal names keep their order.
void SortRecordings(RecordingList& list) {
    auto isRecording = [](const RecordingDescriptor& d) {
        const std::string& name = DescriptorName(d);
        return IsCameraFileName(name) || IsJoinedFileName(name);
    };
    auto mid = std::stable_partition(list.begin(), list.end(), isRecording);
    auto byName = [](const RecordingDescriptor& a, const RecordingDescriptor& b) {
        return NameLess(DescriptorName(a), DescriptorName(b));
    };
    std::stable_sort(list.begin(), mid, byName);
    std::stable_sort(mid, list.end(), byName);
}

// Collects trigger bits only from complete recording files directly inside the folder. An
// unreadable folder gives 0.
uint32_t FolderTriggerBits(const std::string& path, const RecordingFileFacts* facts) {
    uint32_t bits = 0;
    DirectoryListing entries;
    ListDirectory(path, entries);
    for (const DirectoryEntry& e : entries) {
        if (!e.isDirectory && IsCompleteRecordingFile(JoinPath(path, e.name), facts)) {
            AddTriggerBits(e.name, bits);
        }
    }
    return bits;
}

bool ScanForTree(FolderTree* tree, const std::string& path, TreeItem parentItem,
                 RecordingList& recordings, RecordingList* folders, bool recursive,
                 bool addRecordings, int* counter, int depth, DescriptorCounters& counters,
                 const ScanReporter& report) {
    // A single walk is shared by the whole recursion below this call.
    ScanWalk walk(path, report, counters.facts);
    return ScanForTreeIn(walk, tree, path, parentItem, recordings, folders, recursive,
                         addRecordings, counter, depth, counters);
}

namespace {

bool ScanForTreeIn(ScanWalk& walk, FolderTree* tree, const std::string& path, TreeItem parentItem,
                   RecordingList& recordings, RecordingList* folders, bool recursive,
                   bool addRecordings, int* counter, int depth, DescriptorCounters& counters) {
    DirectoryListing entries;
    walk.List(path, entries);
    SortDirectoryEntriesByName(entries);
    const FolderFileNames names = FileNamesOf(entries);
    // Indexes the shared list, which recursive calls also append to, so partners listed in a
    // subfolder are seen here too.
    ListedPaths listed(recordings);
    int inserted = 0;
    std::string main;
    std::string rear;
    for (const DirectoryEntry& e : entries) {
        if (e.isDirectory) {
            if (!IsScannableDirectory(e)) {
                continue;
            }
            const std::string full = JoinPath(path, e.name);
            if (recursive) {
                if (depth < kMaxScanDepth && IsRecordingFolderName(e.name) &&
                    walk.MayEnter(full, e, true)) {
                    int found = 0;
                    // The nested scan gets no tree item and does not add recordings, so subfolder
                    // recordings are only counted. A false result ends the whole scan.
                    if (!ScanForTreeIn(walk, tree, full, kNoItem, recordings, folders, recursive,
                                       false, &found, depth + 1, counters)) {
                        return false;
                    }
                    // Nested recording folders count towards the folder above
                    // them, so a recording folder holding only a recording
                    // subfolder is shown.
                    if (counter != nullptr) {
                        *counter += found;
                    }
                    // A recording folder becomes an item only when it or its subfolders hold at
                    // least one new pair, and only up to kMaxTreeItemsPerFolder items per folder.
                    if (found > 0 && addRecordings && inserted < kMaxTreeItemsPerFolder &&
                        tree != nullptr) {
                        const TreeItem item = tree->InsertItem(parentItem, e.name);
                        if (folders != nullptr) {
                            MakeFolderDescriptor(full, *folders);
                        }
                        tree->SetItemData(item, FolderTriggerBits(full, counters.facts));
                        ++inserted;
                    }
                }
            } else if (depth < kMaxScanDepth && addRecordings &&
                       inserted < kMaxTreeItemsPerFolder && tree != nullptr &&
                       walk.MayEnter(full, e, false)) {
                tree->InsertItem(parentItem, e.name);
                ++inserted;
            }
            continue;
        }
        const std::string full = JoinPath(path, e.name);
        // Only complete files are paired. Each new pair adds one to the counter, even when
        // addRecordings is false.
        if (walk.IsCompleteRecordingFile(full) && PairListedFile(full, names, listed, main, rear)) {
            if (counter != nullptr) {
                ++*counter;
            }
            if (addRecordings) {
                MakeRecordingDescriptor(main, rear, recordings, counters);
            }
        }
    }
    return true;
}

bool ScanRecursiveIn(ScanWalk& walk, const std::string& path, RecordingList& recordings,
                     int* fileCounter, int depth, DescriptorCounters& counters) {
    DirectoryListing entries;
    // A folder that cannot be listed is skipped, not treated as a failure.
    if (!walk.List(path, entries)) {
        return true;
    }
    // Directories come first, so subfolder recordings come before this folder's files in the list.
    SortDirectoryEntries(entries);
    const FolderFileNames names = FileNamesOf(entries);
    ListedPaths listed(recordings);
    RecordingList temporary;
    std::string main;
    std::string rear;
    for (const DirectoryEntry& e : entries) {
        if (e.isDirectory) {
            if (!IsScannableDirectory(e) || depth >= kMaxScanDepth) {
                continue;
            }
            const std::string full = JoinPath(path, e.name);
            if (!walk.MayEnter(full, e, true)) {
                continue;
            }
            int files = 0;
            // The subfolder appends to an empty list, so only its recordings are sorted before
            // being moved to the end.
            if (!ScanRecursiveIn(walk, full, temporary, &files, depth + 1, counters)) {
                return false;
            }
            // files counts only the entries directly in that subfolder, so a subfolder holding
            // only further folders leaves its list unsorted.
            if (files > 0) {
                SortRecordings(temporary);
            }
            recordings.insert(recordings.end(), std::make_move_iterator(temporary.begin()),
                              std::make_move_iterator(temporary.end()));
            temporary.clear();
            continue;
        }
        // Every non-directory entry counts, recording or not.
        if (fileCounter != nullptr) {
            ++*fileCounter;
        }
        const std::string full = JoinPath(path, e.name);
        if (walk.IsCompleteRecordingFile(full) && PairListedFile(full, names, listed, main, rear)) {
            MakeRecordingDescriptor(main, rear, recordings, counters);
        }
    }
    return true;
}

} // namespace

bool ScanRecursive(const std::string& path, RecordingList& recordings, int* fileCounter, int depth,
                   DescriptorCounters& counters, const ScanReporter& report) {
    ScanWalk walk(path, report, counters.facts);
    return ScanRecursiveIn(walk, path, recordings, fileCounter, depth, counters);
}

void ScanFlat(const std::string& path, RecordingList& recordings, DescriptorCounters& counters,
              std::size_t limit) {
    // The limit counts new descriptors, saturating at SIZE_MAX. Example: 10 listed and a limit of
    // 5 stop at 15.
    const std::size_t stopAt =
        limit > SIZE_MAX - recordings.size() ? SIZE_MAX : recordings.size() + limit;
    DirectoryListing entries;
    ListDirectory(path, entries);
    SortDirectoryEntriesByName(entries);
    const FolderFileNames names = FileNamesOf(entries);
    ListedPaths listed(recordings);
    std::string main;
    std::string rear;
    for (const DirectoryEntry& e : entries) {
        if (e.isDirectory) {
            continue;
        }
        const std::string full = JoinPath(path, e.name);
        const int code = TriggerCode(e.name);
        // Completeness is not checked here. Only trigger codes 0 to 8 are paired, so a negative
        // code from an unrecognised name is skipped.
        if (IsRecordingFileName(full) && code >= 0 && code <= 8 &&
            PairListedFile(full, names, listed, main, rear)) {
            MakeRecordingDescriptor(main, rear, recordings, counters);
            if (recordings.size() >= stopAt) {
                return;
            }
        }
    }
}

// Pairs the single path against the list as given and adds at most one descriptor.
bool AddSingleFile(const std::string& path, RecordingList& recordings,
                   DescriptorCounters& counters) {
    std::string main;
    std::string rear;
    return PairRecordingFile(path, recordings, main, rear) &&
           MakeRecordingDescriptor(main, rear, recordings, counters);
}

} // namespace playcore
