/*
 * Presents the file manager dialog as playback's recording list and passes most calls through. It
 * keeps loaded_, the tree item whose recordings are listed, so HasNextFolder and LoadNextFolder
 * search from it. Each call that selects or loads wraps itself in a Selecting guard, which raises
 * selecting_ for its duration so the reports it triggers count as playback's own.
 */
#include "playback/FilerListPort.h"

#include "files/CFileListCtrl.h"
#include "files/CFilerContainerDlg.h"

namespace kestrel {

namespace {

// Marks the selections made while it lives as playback's own.
class Selecting {
public:
    // Saves the flag's old value and restores it on destruction, so nested guards leave it raised
    // until the outermost one ends.
    explicit Selecting(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~Selecting() { flag_ = old_; }
    Selecting(const Selecting&) = delete;
    Selecting& operator=(const Selecting&) = delete;

private:
    bool& flag_;
    bool old_;
};

} // namespace

int FilerListPort::Count() const {
    return filer_.RowCount();
}

std::optional<playcore::RecordingDescriptor> FilerListPort::Recording(int index) const {
    return filer_.DisplayedAt(index);
}

bool FilerListPort::Update(int index,
                           const std::function<void(playcore::RecordingDescriptor&)>& edit) {
    return filer_.list()->UpdateDisplayed(index, edit);
}

void FilerListPort::SelectRow(int index) {
    Selecting s(selecting_);
    // The current recording first: the selection then reports nothing.
    filer_.SetCurrentRecording(index);
    filer_.SelectRow(index);
}

void FilerListPort::SelectFirstRow() {
    Selecting s(selecting_);
    filer_.SetCurrentRecording(-1);
    filer_.SelectFirstRow();
}

// A selected folder of kNoItem yields 0 recordings and opens nothing. The current recording is
// cleared first, before the rows change.
int FilerListPort::LoadSelectedFolder() {
    Selecting s(selecting_);
    loaded_ = filer_.selectedFolder();
    filer_.SetCurrentRecording(-1);
    return loaded_ == playcore::kNoItem ? 0 : filer_.OpenFolderItem(loaded_);
}

bool FilerListPort::HasNextFolder() const {
    return filer_.NextFolder(loaded_) != playcore::kNoItem;
}

bool FilerListPort::SelectNextFolder() {
    Selecting s(selecting_);
    return filer_.SelectNextFolder();
}

// Returns false, with *count untouched, when loaded_ has no next folder. Otherwise loaded_
// advances even to a folder with 0 recordings, so each call in OnFolderSelected's loop moves one
// folder further.
bool FilerListPort::LoadNextFolder(int* count) {
    const playcore::TreeItem next = filer_.NextFolder(loaded_);
    if (next == playcore::kNoItem) {
        return false;
    }
    Selecting s(selecting_);
    loaded_ = next;
    filer_.SetCurrentRecording(-1);
    *count = filer_.OpenFolderItem(next);
    return true;
}

bool FilerListPort::Filling() const {
    return filer_.opening();
}

int FilerListPort::SourceKind() const {
    return static_cast<int>(filer_.sourceKind());
}

void FilerListPort::Clear() {
    // Forgetting the loaded folder keeps later next-folder lookups from starting at an item of the
    // cleared tree.
    loaded_ = playcore::kNoItem;
    filer_.Clear();
}

void FilerListPort::ToggleTriggerFilter(int index) {
    Selecting s(selecting_);
    filer_.SetCurrentRecording(-1);
    filer_.ToggleTriggerFilter(index);
}

void FilerListPort::SetEnabled(bool enabled) {
    filer_.setEnabled(enabled);
}

} // namespace kestrel
