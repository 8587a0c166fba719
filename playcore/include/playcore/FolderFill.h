// Opening one folder of the tree a few entries at a time: the scan
// OpenFolderItem makes (ScanForTree, not recursive, with recordings), taken
// in steps so that a folder of thousands of recordings can fill its list
// while a worker is still reading its files, and so that no step holds the
// thread that runs it for long.
//
// What the steps hand out is final: each recording comes out only once no
// entry still ahead in the listing can make one that sorts before it, so the
// list grows at its end only (a row once shown never moves) and, when the
// fill is done, equals the sorted result of the whole scan.
#pragma once

#include "playcore/FolderScan.h"
#include "playcore/FolderTree.h"
#include "playcore/RecordingDescriptor.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace playcore {

class FolderFill {
public:
    enum class Progress {
        More,    // the step ended at its limit; entries are left
        Waiting, // the next file is not ready to be read yet
        Done,    // the listing is used up and every recording handed out
    };

    // Lists `path` (the folder of `item`, at tree depth `depth`) at once;
    // the subfolders become child items of `item` as the steps meet them.
    FolderFill(FolderTree* tree, const std::string& path, TreeItem item, int depth,
               DescriptorCounters& counters, ScanReporter report);
    ~FolderFill();
    FolderFill(const FolderFill&) = delete;
    FolderFill& operator=(const FolderFill&) = delete;

    // Takes up to `maxEntries` more entries of the listing. It stops before
    // a recording file, or the partner file it pairs with, for which `ready`
    // says false (its facts are still to come). Appends to `out`, in sorted
    // order, the recordings whose place has become final.
    Progress Step(std::size_t maxEntries, const std::function<bool(const std::string&)>& ready,
                  RecordingList& out);

    TreeItem item() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace playcore
