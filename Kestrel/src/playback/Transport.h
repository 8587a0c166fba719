// The transport of the bottom row and everything that moves the position:
// play/pause, slower/faster, to the start, previous/next, the next-recording
// step and the end-of-movie action of continuous playback (through the list,
// then through the following folders), the near-end guard with its latch,
// the position slider (press, drag, release; the 60 ms volume fade-in), the
// volume, the position timer (100 ms) and the position update that feeds the
// graph, the panel and the map, the event jump, the folder change, the loss
// of the source and the step-mode messages.
#pragma once

#include <player/PlayState.h>

#include <QTimer>

#include <cstdint>

namespace kestrel {

class PlaybackCoordinator;

class Transport {
public:
    explicit Transport(PlaybackCoordinator& pc);

    // Commands.
    void PlayPause();
    void ChangeSpeed(bool faster);
    void ToStart();
    void Previous();
    void Next();
    void NextRecordingStep();
    // UM_VIEW_END / UM_STEP_END: continuous playback moves on.
    void OnMovieEnd(int camera);
    // Selects the next folder of the tree after the end of a list.
    void MoveToNextFolder();
    // UM_FOLDER_SELECTED.
    void OnFolderSelected();
    // UM_SOURCE_GONE.
    void OnSourceGone();
    // Event jump of the graph's clicks; false when no event qualified.
    bool EventJump(bool previous, std::int64_t target);
    // UM_STEP_FRAME.
    void StepTo(std::int64_t frame);
    // Seeks the players to frame f (camera selector 0 main, 1 rear, 2 the
    // active one): paused players are sent there at once, a playing one is
    // paused, sent and played again; both within the end margin. The map's
    // marker clicks and the graph's event jump use it.
    void FrameSeek(int selector, std::int64_t f);
    // The frame of the last position update (the graph's current frame).
    std::int64_t lastFrame() const { return lastFrame_; }

    // The position slider and the volume slider.
    void SliderPress(int sliderId, int position);
    void SliderMove(int sliderId, int position);
    void SliderRelease(int sliderId, int position);

    // True while the end of the playing movie is too close for most commands.
    bool NearEndGuard();
    // Stores, saves (when `save`) and applies the volume to the active
    // context; the other context gets 0.
    void ApplyVolume(int volume, bool save = true);
    // Plays the active context and shows the pause form of the play button;
    // remembers to play after the next open when it does not start.
    void StartPlaying();
    // Pauses and stops the active context (browse, source gone, shutdown).
    void StopPlayback();
    void ResetToNormalSpeed();
    void SetPlayButton(bool playing);
    // The active context's speed code goes to the model (the panel's label).
    void UpdateSpeedLabel();
    // The play state the windows show (the map's pause and stop marks).
    void AnnouncePlayState(player::PlayState state);

    void PositionUpdate(std::int64_t frame);
    // The position display alone: slider thumb and displays without samples.
    void ShowPosition(std::int64_t frame);
    void StartPositionTimer() { positionTimer_.start(); }
    void StopPositionTimer() { positionTimer_.stop(); }
    bool positionTimerActive() const { return positionTimer_.isActive(); }

private:
    void OnPositionTimer();
    void OnFade();
    void SliderSeek(int position);
    void SeekBoth(std::int64_t frame);
    void OpenAt(int index, bool resetGraph);

    PlaybackCoordinator& pc_;
    QTimer positionTimer_; // 100
    QTimer fadeTimer_;     // 106
    QTimer pauseTimer_;    // the 100 ms after a speed reset, before the pause
    std::int64_t lastFrame_ = 0;
};

} // namespace kestrel
