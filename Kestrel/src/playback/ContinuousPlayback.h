// Continuous playback: the end of a movie moves on to the next recording of
// the list, then to the following folders of the tree; the next-recording
// step the next button shares; the near-end guard with its latch, which
// keeps most commands away while the end action may run; the folder change
// and the loss of the source, which end what was playing. It owns whether
// an opened recording plays at once and where the continuation stands; the
// others tell it what happened by the named calls below.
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
    // Latches the guard: it holds until a new movie is ready, the open times
    // out or the movies are closed.
    void LatchEndGuard() { endLatch_ = true; }
    void ReleaseEndLatch() { endLatch_ = false; }

    // True while playback moves on by itself (a failed open moves on too).
    bool continuing() const { return continuing_; }
    // The last recording of the list was reached.
    bool endOfFolder() const { return endOfFolder_; }
    // The last recording of the last folder was reopened and stands stopped.
    bool pausedAtEnd() const { return pausedAtEnd_; }
    // True while the end of a movie is acted on (the open it starts does not
    // refresh the buttons).
    bool endActionRunning() const { return endActionRunning_; }

    // The user picked a recording: it plays as soon as it is open, and the
    // continuation starts afresh.
    void OnUserPick();
    // The play command: a recording reopened at the end plays on.
    void OnUserPlay() { pausedAtEnd_ = false; }
    // Browse and the loss of the source: nothing continues and nothing
    // plays when opened.
    void ResetContinuation();
    // The play did not start (the topology is not ready yet): the recording
    // plays when its open completes.
    void PlayWhenOpen() { autoPlay_ = true; }
    // Whether the opened recording plays at once; the wish is used up.
    bool TakeAutoPlay();
    // An open's check failed: unless playback moves on by itself, nothing
    // plays when the next open completes.
    void OnOpenFailed();
    // An open at the end of the list failed: the end of the folder is
    // reached.
    void MarkEndOfFolder() { endOfFolder_ = true; }
    // The open timed out: neither the end of the folder nor the guard's
    // latch holds any more.
    void OnOpenTimedOut();

private:
    PlaybackCoordinator& pc_;
    Transport& transport_;
    PositionFeed& feed_;
    bool autoPlay_ = false; // play when the open completes
    bool continuing_ = false;
    bool endOfFolder_ = false;
    bool pausedAtEnd_ = false;
    bool endActionRunning_ = false;
    bool endLatch_ = false;
};

} // namespace kestrel
