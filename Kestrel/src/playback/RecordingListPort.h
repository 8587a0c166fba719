// What playback asks of the file manager: the displayed recording list, the
// row shown as current, and the folder tree's order of folders for
// continuous playback. The file manager window implements it; the main
// window hands it to playback. User-interface thread only: a thread that
// needs a recording's paths gets a copy before it starts.
#pragma once

#include <playcore/RecordingDescriptor.h>

#include <functional>
#include <optional>

namespace kestrel {

class RecordingListPort {
public:
    virtual ~RecordingListPort() = default;

    // Rows of the displayed list.
    virtual int Count() const = 0;
    // A copy of the descriptor of row `index`; none outside the list.
    virtual std::optional<playcore::RecordingDescriptor> Recording(int index) const = 0;
    // Changes row `index`'s descriptor (playback stores the start time, frame
    // rate and resolution code it learnt); false outside the list.
    virtual bool Update(int index,
                        const std::function<void(playcore::RecordingDescriptor&)>& edit) = 0;
    // Makes row `index` the current recording and shows it selected without
    // reporting a selection.
    virtual void SelectRow(int index) = 0;
    // Selects the first row and reports it (which opens it); nothing without rows.
    virtual void SelectFirstRow() = 0;

    // Loads the recordings of the folder selected in the tree into the list;
    // returns their number.
    virtual int LoadSelectedFolder() = 0;
    // Whether the tree has a folder after the selected one.
    virtual bool HasNextFolder() const = 0;
    // Selects the folder after the selected one in the tree, which reports
    // UM_FOLDER_SELECTED; false when there is none.
    virtual bool SelectNextFolder() = 0;
    // Moves the tree's selection to the next folder and loads it without a
    // report (the search for a following folder with recordings); false when
    // there is none. Returns the folder's recording count in `count`.
    virtual bool LoadNextFolder(int* count) = 0;

    // The source is still being read and its list may still grow (a folder
    // fills as its files are read): what needs the whole list waits.
    virtual bool Filling() const { return false; }

    // 0 none, 1 SD card, 2 folder, 3 single files.
    virtual int SourceKind() const = 0;
    // Empties the file manager (no source).
    virtual void Clear() = 0;
    // Toggles trigger filter `index` (0..5) of the displayed list.
    virtual void ToggleTriggerFilter(int index) = 0;
    // Enables the tree, the list and the filter buttons.
    virtual void SetEnabled(bool enabled) = 0;
};

} // namespace kestrel
