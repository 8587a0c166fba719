// The transport of the bottom row: play/pause, slower/faster, to the start,
// previous/next, the position slider (press, drag, release; the 60 ms volume
// fade-in), the volume, the frame seek the map, the graph and the keys use,
// the event jump and the step-mode messages, and the play button, speed
// label and play state these commands show.
#pragma once

#include <player/PlayState.h>

#include <QTimer>

#include <cstdint>

namespace kestrel {

class ContinuousPlayback;
class PlaybackCoordinator;
class PositionFeed;

class Transport {
public:
    Transport(PlaybackCoordinator& pc, PositionFeed& feed, ContinuousPlayback& continuous);

    // Commands.
    void PlayPause();
    void ChangeSpeed(bool faster);
    void ToStart();
    void Previous();
    void Next();
    // Event jump of the graph's clicks; false when no event qualified.
    bool EventJump(bool previous, std::int64_t target);
    // UM_STEP_FRAME.
    void StepTo(std::int64_t frame);
    // Seeks the players to frame f (camera selector 0 main, 1 rear, 2 the
    // active one): paused players are sent there at once, a playing one is
    // paused, sent and played again; both within the end margin. The map's
    // marker clicks and the graph's event jump use it.
    void FrameSeek(int selector, std::int64_t f);

    // The position slider and the volume slider.
    void SliderPress(int sliderId, int position);
    void SliderMove(int sliderId, int position);
    void SliderRelease(int sliderId, int position);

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

private:
    void OnFade();
    void SliderSeek(int position);

    PlaybackCoordinator& pc_;
    PositionFeed& feed_;
    ContinuousPlayback& continuous_;
    QTimer fadeTimer_;  // 106
    QTimer pauseTimer_; // the 100 ms after a speed reset, before the pause
    int ramp_ = 0;      // the volume the fade-in has reached
    // The play state the position slider's press found, which its release
    // returns to; whether the press took the thumb (a drag) rather than the
    // track beside it (a jump).
    player::PlayState sliderMemory_ = player::PlayState::Closed;
    bool sliderThumbPress_ = false;
};

} // namespace kestrel
