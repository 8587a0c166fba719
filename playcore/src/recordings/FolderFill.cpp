#include "playcore/FolderFill.h"

#include "ScanWalk.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <vector>

namespace playcore {

namespace {

// The first part of SortRecordings' order: camera and joined names.
bool SortsWithRecordings(std::string_view name) {
    return IsCameraFileName(name) || IsJoinedFileName(name);
}

// The part of a main file's name a rear file shares with it to be its
// partner: FindPartnerFile changes only the time, the trigger and the camera
// letter, which follow it.
std::string_view PartnerPrefix(std::string_view mainName) {
    const std::size_t timeAt = IsJoinedFileName(mainName) ? 9 : 4;
    return mainName.substr(0, std::min(timeAt, mainName.size()));
}

struct ByName {
    bool operator()(const std::string& a, const std::string& b) const { return NameLess(a, b); }
};

} // namespace

bool RecordingSortsBefore(const RecordingDescriptor& a, const RecordingDescriptor& b) {
    const bool first = SortsWithRecordings(DescriptorName(a));
    if (first != SortsWithRecordings(DescriptorName(b))) {
        return first;
    }
    return NameLess(DescriptorName(a), DescriptorName(b));
}

struct FolderFill::State {
    State(const std::string& folder, ScanReporter reporter, const RecordingFileFacts* facts)
        : path(folder), report(std::move(reporter)), walk(folder, report, facts) {}

    FolderTree* tree = nullptr;
    std::string path;
    TreeItem item = kNoItem;
    int depth = 0;
    DescriptorCounters* counters = nullptr;
    ScanReporter report;
    scanwalk::ScanWalk walk;
    DirectoryListing entries;
    FolderFileNames names;
    std::size_t next = 0;
    int inserted = 0;
    // The mainPath and rearPath values of the recordings made so far: a pair
    // is listed once, from whichever of its files comes first.
    std::unordered_set<std::string> mains;
    std::unordered_set<std::string> rears;
    // Made, in sorted order, and not handed out yet.
    RecordingList held;
    // Main files passed without becoming part of a recording while a rear
    // file still ahead may pair with one, making a recording named after it.
    std::set<std::string, ByName> passedMains;
    // The first entry at or after `next` that can name a recording that
    // sorts with the recordings (directories and other names cannot).
    std::size_t nextNaming = 0;

    bool Listed(const std::string& main, const std::string& rear) const {
        return (!main.empty() && mains.count(main) != 0) ||
               (!rear.empty() && rears.count(rear) != 0);
    }

    // The pair `full` belongs to, from the folder's names; false when it is
    // neither a main nor a rear name.
    bool Pair(const std::string& full, std::string& main, std::string& rear) const {
        const std::string_view name = FileNamePart(full);
        if (IsMainFileName(name)) {
            main = full;
            rear = FindPartnerFile(full, &names);
        } else if (IsRearFileName(name)) {
            rear = full;
            main = FindPartnerFile(full, &names);
        } else {
            return false;
        }
        return true;
    }

    void Hold(RecordingDescriptor d) {
        mains.insert(d.mainPath);
        rears.insert(d.rearPath);
        passedMains.erase(d.mainName);
        const auto at = std::upper_bound(held.begin(), held.end(), d, RecordingSortsBefore);
        held.insert(at, std::move(d));
    }

    // Hands out the held recordings no entry ahead can precede: every
    // recording still to come is named after an entry ahead (a main file, or
    // a rear file without a partner) or after a main file passed without
    // being paired. Recordings that sort after the camera names go last and
    // wait for the end.
    void Release(RecordingList& out, bool all) {
        // A passed main file's partner can only be among the names sharing
        // its prefix, which sort together: once the listing is past them,
        // nothing can pair with it any more.
        for (auto it = passedMains.begin(); it != passedMains.end();) {
            if (next >= entries.size() || !entries[next].name.starts_with(PartnerPrefix(*it))) {
                it = passedMains.erase(it);
            } else {
                ++it;
            }
        }
        while (nextNaming < entries.size() &&
               (nextNaming < next || entries[nextNaming].isDirectory ||
                !SortsWithRecordings(entries[nextNaming].name))) {
            ++nextNaming;
        }
        const std::string* bound =
            nextNaming < entries.size() ? &entries[nextNaming].name : nullptr;
        if (!passedMains.empty() && (bound == nullptr || NameLess(*passedMains.begin(), *bound))) {
            bound = &*passedMains.begin();
        }
        std::size_t count = 0;
        for (; count < held.size(); ++count) {
            const std::string& name = DescriptorName(held[count]);
            if (!all &&
                (!SortsWithRecordings(name) || (bound != nullptr && !NameLess(name, *bound)))) {
                break;
            }
        }
        out.insert(out.end(), std::make_move_iterator(held.begin()),
                   std::make_move_iterator(held.begin() + static_cast<std::ptrdiff_t>(count)));
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(count));
    }
};

FolderFill::FolderFill(FolderTree* tree, const std::string& path, TreeItem item, int depth,
                       DescriptorCounters& counters, ScanReporter report)
    : s_(std::make_unique<State>(path, std::move(report), counters.facts)) {
    s_->tree = tree;
    s_->item = item;
    s_->depth = depth;
    s_->counters = &counters;
    s_->walk.List(path, s_->entries);
    SortDirectoryEntriesByName(s_->entries);
    s_->names = scanwalk::FileNamesOf(s_->entries);
}

FolderFill::~FolderFill() = default;

TreeItem FolderFill::item() const {
    return s_->item;
}

FolderFill::Progress FolderFill::Step(std::size_t maxEntries,
                                      const std::function<bool(const std::string&)>& ready,
                                      RecordingList& out) {
    State& s = *s_;
    RecordingList made;
    for (std::size_t taken = 0; s.next < s.entries.size(); ++taken) {
        if (taken == maxEntries) {
            s.Release(out, false);
            return Progress::More;
        }
        const DirectoryEntry& e = s.entries[s.next];
        const std::string full = JoinPath(s.path, e.name);
        if (e.isDirectory) {
            // As the scan does when not recursive: every folder becomes an
            // item, without a look inside.
            if (scanwalk::IsScannableDirectory(e) && s.depth < kMaxScanDepth &&
                s.inserted < kMaxTreeItemsPerFolder && s.tree != nullptr &&
                s.walk.MayEnter(full, e, false)) {
                s.tree->InsertItem(s.item, e.name);
                ++s.inserted;
            }
            ++s.next;
            continue;
        }
        if (IsRecordingFileName(full)) {
            std::string main;
            std::string rear;
            const bool paired = s.Pair(full, main, rear);
            const std::string& partner = main == full ? rear : main;
            if (ready && (!ready(full) || (paired && !partner.empty() && !ready(partner)))) {
                s.Release(out, false);
                return Progress::Waiting;
            }
            if (s.walk.IsCompleteRecordingFile(full) && paired && !s.Listed(main, rear) &&
                MakeRecordingDescriptor(main, rear, made, *s.counters)) {
                s.Hold(std::move(made.back()));
                made.clear();
            }
            if (IsMainFileName(e.name) && SortsWithRecordings(e.name) && s.mains.count(full) == 0) {
                s.passedMains.insert(e.name);
            }
        }
        ++s.next;
    }
    s.Release(out, true);
    return Progress::Done;
}

} // namespace playcore
