/*
 * Polls the active player context every 100 ms and turns the result into the model's play state,
 * the near-end guard over the slider and buttons, and position updates. PositionUpdate clamps a
 * frame, reads the samples at it from the context holding the track, and hands both to the model.
 * A frame it feeds becomes the pending seek target, and polled positions wait until the player is
 * near it.
 */
#include "playback/PositionFeed.h"

#include "playback/ContinuousPlayback.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackPeers.h"
#include "playback/PlaybackRules.h"
#include "shell/KestrelChildren.h"
#include "shell/KestrelLayouter.h"
#include "skin/CSkinSliderCtrl.h"

#include <algorithm>

namespace kestrel {

PositionFeed::PositionFeed(PlaybackCoordinator& pc, ContinuousPlayback& continuous)
    : pc_(pc), continuous_(continuous) {
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, [this] { OnTimer(); });
}

void PositionFeed::OnTimer() {
    const player::PlayState state = pc_.PlayState(pc_.activeCamera());
    if (state == player::PlayState::Closed) {
        // A closed context feeds nothing, not even its play state.
        return;
    }
    if (player::IsAtRest(state)) {
        // At rest only the play state reaches the model; the guard and the position stay as they
        // were.
        pc_.model().SetPlayState(state);
        return;
    }
    const KestrelChildren& c = pc_.peers().widgets;
    if (continuous_.NearEndGuard()) {
        // The slider and buttons are disabled once on entering the guard and restored once on
        // leaving it, not on every tick.
        if (!guardDisabled_) {
            guardDisabled_ = true;
            c.positionSlider->SetSliderEnabled(false);
            pc_.DisableAllButtons();
        }
    } else if (guardDisabled_) {
        guardDisabled_ = false;
        c.positionSlider->SetSliderEnabled(true);
        pc_.RefreshButtons();
    }
    if (refreshOnTick_) {
        refreshOnTick_ = false;
        // A deferred refresh is dropped while the guard holds the buttons disabled.
        if (!guardDisabled_) {
            pc_.RefreshButtons();
        }
    }
    player::PlayerContext& active = pc_.active();
    const std::int64_t p = pc_.ops().GetPosition(active);
    // A position of 0 or less is not fed.
    if (p > 0) {
        const std::int64_t n = pc_.ops().GetFrameCount(active);
        if (seekTarget_ < 0 || NearSeekTarget(p, seekTarget_, n)) {
            PositionUpdate(p);
            // Cleared after a timer-driven update, since PositionUpdate has just made that frame
            // the target.
            seekTarget_ = -1;
        }
    }
}

void PositionFeed::PositionUpdate(std::int64_t frame) {
    const std::int64_t frameCount = pc_.model().frameCount();
    std::int64_t f = std::min<std::int64_t>(frame, frameCount - 1);
    // Example: with 1000 frames, 1200 clamps to 999; a count of 0 gives -1, which is raised to 0.
    f = std::max<std::int64_t>(f, 0);

    PlaybackPosition position;
    position.frame = f;
    position.frameCount = frameCount;
    position.parking = pc_.opening().parkingKind();
    position.fullScreen = pc_.peers().state.fullScreen;
    // When the update comes from outside the timer, this holds back polled positions until the
    // player gets near f.
    seekTarget_ = f;
    lastFrame_ = f;
    // The samples point into the track in use, which the displays read only
    // while the player holds it for them.
    const auto feed = [&](const playcore::AccelSample* accel, const playcore::GpsSample* gps) {
        position.accel = accel;
        position.gps = gps;
        pc_.model().ShowPosition(position);
    };
    const int holder = pc_.opening().trackHolder();
    if (holder >= 0) {
        pc_.ops().ReadSensorAtFrame(pc_.context(holder), static_cast<std::int32_t>(f), feed);
    } else {
        // With no context holding the track, the update still goes out, without samples.
        feed(nullptr, nullptr);
    }
}

void PositionFeed::ReleaseGuard() {
    guardDisabled_ = false;
    // Only the slider is re-enabled; the buttons are not touched here.
    pc_.peers().widgets.positionSlider->SetSliderEnabled(true);
}

void PositionFeed::ShowPosition(std::int64_t frame) {
    PlaybackPosition position;
    position.frame = frame;
    position.frameCount = pc_.model().frameCount();
    position.fullScreen = pc_.peers().state.fullScreen;
    // No samples, no parking flag and no change to the seek target, unlike PositionUpdate.
    lastFrame_ = frame;
    pc_.model().ShowPosition(position);
}

} // namespace kestrel
