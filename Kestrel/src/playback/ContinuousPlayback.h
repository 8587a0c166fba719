// Continuous playback: the end of a movie moves on to the next recording of
// the list, then to the following folders of the tree; the next-recording
// step the next button shares; the near-end guard with its latch, which
// keeps most commands away while the end action may run; the folder change
// and the loss of the source, which end what was playing.
#pragma once

#include <cstdint>

namespace kestrel {

class PlaybackCoordinator;
class PositionFeed;
class Transport;

class ContinuousPlayback {
public:
    ContinuousPlayback(PlaybackCoordinator& pc, Transport& transport, PositionFeed& feed);

    void NextRecordingStep();
    // Makes `index` the current row, selects it and opens it.
    void OpenAt(int index, bool resetGraph);
    // UM_VIEW_END / UM_STEP_END: continuous playback moves on.
    void OnMovieEnd(int camera);
    // Selects the next folder of the tree after the end of a list.
    void MoveToNextFolder();
    // UM_FOLDER_SELECTED.
    void OnFolderSelected();
    // UM_SOURCE_GONE.
    void OnSourceGone();

    // True while the end of the playing movie is too close for most commands.
    bool NearEndGuard();

private:
    PlaybackCoordinator& pc_;
    Transport& transport_;
    PositionFeed& feed_;
};

} // namespace kestrel
