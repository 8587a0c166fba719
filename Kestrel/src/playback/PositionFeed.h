// The position feed of playback: the position timer (100 ms) that follows the
// playing movie, disables the position slider and the buttons while the
// near-end guard holds and feeds each position update, with the samples at
// the frame, to the playback model's views. It owns the frame last shown,
// which the graph's event jump starts from, and the seek it waits for.
#pragma once

#include <QTimer>

#include <cstdint>

namespace kestrel {

class ContinuousPlayback;
class PlaybackCoordinator;

class PositionFeed {
public:
    PositionFeed(PlaybackCoordinator& pc, ContinuousPlayback& continuous);

    // Clamps `frame` to the frame count and shows it with the samples of the
    // track in use; a seek waits for the movie to arrive near it.
    void PositionUpdate(std::int64_t frame);
    // The position display alone: slider thumb and displays without samples.
    void ShowPosition(std::int64_t frame);
    // The frame of the last position shown (the graph's current frame).
    std::int64_t lastFrame() const { return lastFrame_; }

    void Start() { timer_.start(); }
    void Stop() { timer_.stop(); }
    bool active() const { return timer_.isActive(); }

    // The next tick shows wherever the movie is, without waiting for the
    // last position update's seek to arrive (a new open, another camera,
    // closed movies).
    void ForgetSeek() { seekTarget_ = -1; }
    // The next tick refreshes the buttons (the ready step asks for it),
    // unless the near-end guard keeps them disabled.
    void RefreshButtonsOnNextTick() { refreshOnTick_ = true; }
    // True while the near-end guard keeps the position slider and the
    // buttons disabled.
    bool guardDisabled() const { return guardDisabled_; }
    // The movies were closed: the position slider is enabled again and the
    // next guard starts afresh.
    void ReleaseGuard();

private:
    void OnTimer();

    PlaybackCoordinator& pc_;
    ContinuousPlayback& continuous_;
    QTimer timer_; // 100
    std::int64_t lastFrame_ = 0;
    std::int64_t seekTarget_ = -1; // the frame a position update sought; -1 none
    bool guardDisabled_ = false;
    bool refreshOnTick_ = false;
};

} // namespace kestrel
