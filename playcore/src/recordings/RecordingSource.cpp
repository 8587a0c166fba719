/*
 * Holds the opened source, whether removable drive, folder or single file. It keeps the folder
 * tree, the shown list full_ and the separately collected list commands_ in step, and reports each
 * change through RecordingSourceEvents. OpenSource resets all of that state and then scans
 * according to the kind. BeginFill and repeated ContinueFill calls rebuild a folder item in steps,
 * and OpenFolderItem does the same in one call. CollectRecordings rescans the whole source.
 * counters_.listCounter is reset before every rescan, so list indices restart at 0 each time.
 */
#include "playcore/RecordingSource.h"

#include "playcore/FolderScan.h"
#include "playcore/MovieProbe.h"
#include "playcore/RecordingNames.h"
#include "playcore/SensorTrack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace playcore {
namespace {

// The source path without one trailing '/' ("/" itself stays).
std::string WithoutTrailingSlash(const std::string& path) {
    // Only one slash is removed: "/a//" becomes "/a/".
    if (path.size() > 1 && path.back() == '/') {
        return path.substr(0, path.size() - 1);
    }
    return path;
}

// The folder part of a path: "" when it has no '/', "/" for a top-level name.
std::string ParentFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // "clip" gives "", "/clip" gives "/", and "/a/clip" gives "/a".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int NumberOf(const char* chars, std::size_t count) {
    char text[8] = {};
    // Copies at most `count` characters and never more than seven, which keeps the terminating
    // zero; atoi stops at the first non-digit and gives 0 when there is none.
    for (std::size_t i = 0; i < count && i < sizeof text - 1; ++i) {
        text[i] = chars[i];
    }
    return std::atoi(text);
}

} // namespace

std::string FormatCameraVersion(const SensorHeader& header) {
    // chars4[0] is skipped. With chars4 "x102" and chars2 "05" the result is "1.2.5", because atoi
    // drops leading zeros.
    const int major = NumberOf(&header.chars4[1], 1);
    const int minor = NumberOf(&header.chars4[2], 2);
    const int patch = NumberOf(header.chars2.data(), 2);
    char text[48];
    std::snprintf(text, sizeof text, "%d.%d.%d%s", major, minor, patch, "");
    return text;
}

RecordingSource::RecordingSource(FolderTree& tree, SerialCounter& serials,
                                 RecordingSourceEvents* events)
    : tree_(tree), events_(events != nullptr ? events : &nullEvents_), counters_(serials) {}

void RecordingSource::Clear() {
    // The fill is dropped before the tree is emptied, so no later step works on deleted items.
    fill_.reset();
    tree_.DeleteAll();
    currentItem_ = kNoItem;
    path_.clear();
    kind_ = SourceKind::None;
    collectPath_.clear();
    full_.clear();
    folders_.clear();
    commands_.clear();
    events_->ShowPath({});
    events_->FullListShown(full_);
}

void RecordingSource::OpenSource(const std::string& path, SourceKind kind) {
    fill_.reset();
    full_.clear();
    // List indices restart at 0 for each new source.
    counters_.listCounter = 0;
    path_ = path;
    kind_ = kind;
    folders_.clear();
    collectPath_.clear();
    cameraVersion_.clear();
    currentItem_ = kNoItem;
    // A new source replaces the tree as a whole.
    tree_.DeleteAll();

    switch (kind) {
    case SourceKind::Removable: {
        tree_.SetRootPath(path);
        events_->SetWatchedPath(path);
        collectPath_ = path;
        // This scan also fills folders_, which ReadCameraVersion needs, so the version is read
        // only after it.
        ScanForTree(&tree_, path, kNoItem, full_, &folders_, true, true, nullptr, 0, counters_,
                    Reporter());
        SortRecordings(full_);
        if (const TreeItem first = FirstTopLevelItem(tree_); first != kNoItem) {
            tree_.Select(first);
        }
        cameraVersion_ = ReadCameraVersion();
        break;
    }
    case SourceKind::File: {
        tree_.SetRootPath(ParentFolder(path));
        // An incomplete file leaves the tree root set but adds no list, watched path or events.
        if (!IsCompleteRecording(path)) {
            break;
        }
        events_->SetWatchedPath(path);
        if (std::string why;
            IsRecordingFileName(path) && !IsCompleteRecording(path, &why) && !why.empty()) {
            events_->ScanProblem(path, "cannot be read: " + why);
        }
        // The single file becomes the whole list; no tree scan runs for it.
        AddSingleFile(path, full_, counters_);
        events_->FullListShown(full_);
        events_->SelectFirstRow();
        events_->ShowPath(ParentFolder(path));
        events_->RedrawCount();
        break;
    }
    case SourceKind::Folder: {
        const std::string folder = WithoutTrailingSlash(path);
        // From here on, path_ and collectPath_ hold the folder without its trailing '/'.
        path_ = folder;
        const std::string parent = ParentFolder(folder);
        tree_.SetRootPath(parent);
        // The parent, not the folder itself, is the tree root and the watched path, so the folder
        // shows as one top-level item.
        events_->SetWatchedPath(parent);
        collectPath_ = folder;
        // The root folder "/" has no last component, so it is named "/".
        const std::string name = folder == "/" ? folder : LastComponent(folder);
        const TreeItem item = tree_.InsertItem(kNoItem, name);
        if (fillFolder_) {
            // The folder item's own opening rescans the folder and remakes
            // its child items: the fill is that opening.
            BeginFill(item);
            break;
        }
        ScanForTree(&tree_, folder, item, full_, nullptr, false, true, nullptr, 0, counters_,
                    Reporter());
        SortRecordings(full_);
        tree_.Select(FirstTopLevelItem(tree_));
        break;
    }
    case SourceKind::None:
        break;
    }
}

ScanReporter RecordingSource::Reporter() {
    // Captures the events pointer by value, so the reporter works as long as that events object
    // lives, even after being copied into a fill.
    return [events = events_](const std::string& path, const std::string& why) {
        events->ScanProblem(path, why);
    };
}

void RecordingSource::OpenSourceFilling(const std::string& path, SourceKind kind) {
    // The flag holds only for this call: a Folder source then starts an incremental fill, and
    // other kinds open just as OpenSource opens them.
    fillFolder_ = true;
    OpenSource(path, kind);
    fillFolder_ = false;
}

void RecordingSource::BeginFill(TreeItem item, bool redrawCount) {
    fill_.reset();
    const std::string path = ItemPath(tree_, item);
    // An item without a path starts nothing: the old fill is already gone and the list stays as it
    // was.
    if (path.empty()) {
        return;
    }
    events_->ShowPath(path);
    full_.clear();
    counters_.listCounter = 0;
    tree_.DeleteChildren(item);
    // Expands the item and every ancestor so the item is visible.
    for (TreeItem p = item; p != kNoItem; p = tree_.Parent(p)) {
        tree_.Expand(p);
    }
    currentItem_ = item;
    fillRedrawsCount_ = redrawCount;
    fill_ = std::make_unique<FolderFill>(&tree_, path, item, ItemDepth(tree_, item), counters_,
                                         Reporter());
    // The list is shown empty at once; ContinueFill adds rows as the fill proceeds.
    events_->FullListShown(full_);
    if (redrawCount) {
        events_->RedrawCount();
    }
}

FolderFill::Progress
RecordingSource::ContinueFill(std::size_t maxEntries,
                              const std::function<bool(const std::string&)>& ready) {
    if (fill_ == nullptr) {
        return FolderFill::Progress::Done;
    }
    // Example: with 40 rows before a step that adds 25, FullListGrew is told the new rows start at
    // 40.
    const std::size_t from = full_.size();
    const FolderFill::Progress progress = fill_->Step(maxEntries, ready, full_);
    if (progress == FolderFill::Progress::Done) {
        // Once done, the fill is released, so later calls return Done straight away.
        fill_.reset();
    }
    if (full_.size() > from) {
        events_->FullListGrew(full_, from);
        if (fillRedrawsCount_) {
            events_->RedrawCount();
        }
    }
    return progress;
}

// Scans the whole folder before returning and reports the number of rows, 0 for an item with no
// path.
int RecordingSource::OpenFolderItem(TreeItem item, bool redrawCount) {
    fill_.reset();
    const std::string path = ItemPath(tree_, item);
    if (path.empty()) {
        return 0;
    }
    events_->ShowPath(path);
    full_.clear();
    counters_.listCounter = 0;
    tree_.DeleteChildren(item);
    const int depth = ItemDepth(tree_, item);
    ScanForTree(&tree_, path, item, full_, nullptr, false, true, nullptr, depth, counters_,
                Reporter());
    SortRecordings(full_);
    for (TreeItem p = item; p != kNoItem; p = tree_.Parent(p)) {
        tree_.Expand(p);
    }
    currentItem_ = item;
    events_->FullListShown(full_);
    if (redrawCount) {
        events_->RedrawCount();
    }
    return static_cast<int>(full_.size());
}

const RecordingList& RecordingSource::CollectRecordings() {
    // Collects into commands_, kept apart from the shown list full_; the returned list is replaced
    // by the next call.
    commands_.clear();
    counters_.listCounter = 0;
    switch (kind_) {
    case SourceKind::Removable:
        ScanRecursive(collectPath_, commands_, nullptr, 0, counters_, Reporter());
        break;
    case SourceKind::File: {
        RecordingList single;
        // A single file is collected the same way it was opened.
        AddSingleFile(path_, single, counters_);
        commands_ = std::move(single);
        SortRecordings(commands_);
        break;
    }
    case SourceKind::Folder:
        ScanRecursive(collectPath_, commands_, nullptr, 0, counters_, Reporter());
        break;
    case SourceKind::None:
        break; // no source: nothing to collect
    }
    return commands_;
}

std::string RecordingSource::ReadCameraVersion() {
    if (folders_.empty()) {
        return {};
    }
    // After sorting, the last folder in SortRecordings order is the one read.
    SortRecordings(folders_);
    // The scan numbers its own small list; only the serials are shared.
    DescriptorCounters counters(*counters_.serials);
    RecordingList found;
    // Only the first recording by name is read; the rest of the folder
    // need not be paired.
    ScanFlat(folders_.back().mainPath, found, counters, 1);
    if (found.empty()) {
        return {};
    }
    const RecordingDescriptor& first = found.front();
    const std::optional<SensorHeader> header =
        ReadSensorHeader(first.mainPath.empty() ? first.rearPath : first.mainPath);
    return header ? FormatCameraVersion(*header) : std::string();
}

} // namespace playcore
