// The file manager window seen as the recording list of playback: its
// displayed list, its current recording, and its folder tree
// for continuous playback. Selections that playback makes itself (the first
// row of a newly loaded folder, the next recording) are told apart from the
// user's: only a recording the user picks starts playing on its own.
#pragma once

#include "playback/RecordingListPort.h"

#include <playcore/FolderTree.h>

namespace kestrel {

class CFilerContainerDlg;

class FilerListPort final : public RecordingListPort {
public:
    explicit FilerListPort(CFilerContainerDlg& filer) : filer_(filer) {}

    int Count() const override;
    std::optional<playcore::RecordingDescriptor> Recording(int index) const override;
    bool Update(int index,
                const std::function<void(playcore::RecordingDescriptor&)>& edit) override;
    void SelectRow(int index) override;
    void SelectFirstRow() override;
    int LoadSelectedFolder() override;
    bool HasNextFolder() const override;
    bool SelectNextFolder() override;
    bool LoadNextFolder(int* count) override;
    bool Filling() const override;
    int SourceKind() const override;
    void Clear() override;
    void ToggleTriggerFilter(int index) override;
    void SetEnabled(bool enabled) override;

    // Whether the selection being reported now was made by playback.
    bool selecting() const { return selecting_; }

private:
    CFilerContainerDlg& filer_;
    playcore::TreeItem loaded_ = playcore::kNoItem; // the folder whose recordings are listed
    bool selecting_ = false;
};

} // namespace kestrel
