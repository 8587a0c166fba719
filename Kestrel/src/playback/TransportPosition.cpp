// The transport's position side: the position and volume sliders, the
// volume fade-in, the near-end guard, the position timer and the position
// update that feeds the displays.
#include "playback/Transport.h"

#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackPeers.h"
#include "playback/PlaybackRules.h"
#include "shell/KestrelChildren.h"
#include "shell/KestrelLayouter.h"
#include "skin/CSkinSliderCtrl.h"
#include "skin/UiResources.h"

#include <playcore/Settings.h>

#include <QApplication>

#include <algorithm>

namespace kestrel {

// ---------------------------------------------------------------------------
// Sliders and volume.

void Transport::SliderPress(int sliderId, int position) {
    // The press state goes into the coordinator's shared PlaybackState, where the move and release
    // handlers read it.
    PlaybackState& s = pc_.state();
    if (s.waitState || sliderId != kPositionSliderId || !s.movieLoaded) {
        return;
    }
    CSkinSliderCtrl* slider = pc_.peers().widgets.positionSlider;
    pc_.ops().SetVolume(pc_.active(), 0);
    s.sliderMemory = pc_.PlayState(pc_.activeCamera());
    if (s.sliderMemory != player::PlayState::Paused) {
        pc_.ops().Pause(pc_.active());
    }
    // A thumb press starts a drag; a press on the track beside the thumb seeks straight away.
    s.sliderThumbPress = !slider->pressOffThumb();
    if (!s.sliderThumbPress) {
        SliderSeek(position);
    }
}

void Transport::SliderMove(int sliderId, int position) {
    PlaybackState& s = pc_.state();
    if (s.waitState) {
        return;
    }
    if (sliderId == kPositionSliderId) {
        if (s.movieLoaded && s.sliderThumbPress) {
            // A thumb drag moves only the display; PositionUpdate also makes the frame the seek
            // target the position timer waits for.
            PositionUpdate(position);
        }
    } else if (sliderId == kVolumeSliderId) {
        ApplyVolume(position);
    }
}

void Transport::SliderRelease(int sliderId, int position) {
    PlaybackState& s = pc_.state();
    if (s.waitState) {
        return;
    }
    if (sliderId == kPositionSliderId) {
        if (s.movieLoaded && s.sliderThumbPress) {
            // Cleared before the seek, so a repeated release cannot seek twice.
            s.sliderThumbPress = false;
            SliderSeek(position);
        }
    } else if (sliderId == kVolumeSliderId) {
        ApplyVolume(position);
    }
}

void Transport::SliderSeek(int position) {
    PlaybackState& s = pc_.state();
    player::PlayerContext& active = pc_.active();
    // The margin comes from the active context's own frame period and speed code fields.
    const int margin = EndMargin(active.framePeriod, active.speedCode);
    const std::int64_t target =
        std::min<std::int64_t>(position, pc_.ops().GetFrameCount(active) - 2 * margin);
    FrameSeek(2, std::max<std::int64_t>(target, 0));
    if (s.sliderMemory == player::PlayState::Playing) {
        pc_.ops().Play(active);
    }
    pc_.RefreshButtons();
    // The ramp restarts at 0, bringing back the volume muted at press.
    s.ramp = 0;
    fadeTimer_.start();
}

void Transport::OnFade() {
    PlaybackState& s = pc_.state();
    // Stops when the ramp reaches the stored volume, then applies that volume to the contexts
    // without saving it.
    if (s.ramp >= pc_.model().volume()) {
        ApplyVolume(pc_.model().volume(), false);
        fadeTimer_.stop();
        return;
    }
    pc_.ops().SetVolume(pc_.active(), s.ramp);
    s.ramp += 2000;
}

void Transport::ApplyVolume(int volume, bool save) {
    PlaybackModel& model = pc_.model();
    model.SetVolume(volume);
    if (save) {
        pc_.peers().ui.settings().WriteNumber(playcore::settings::kDisplay,
                                              playcore::settings::kVolume, model.volume());
    }
    const int active = pc_.activeCamera();
    for (int camera = 0; camera < 2; ++camera) {
        // Uninitialized contexts are skipped; the active camera gets the volume, the other 0.
        if (pc_.context(camera).initialized) {
            pc_.ops().SetVolume(pc_.context(camera), camera == active ? model.volume() : 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Guard, position timer and position update.

bool Transport::NearEndGuard() {
    // Once endLatch is set, every call returns true without asking the player again.
    PlaybackState& s = pc_.state();
    if (s.endLatch) {
        return true;
    }
    // With no movie, a player at rest, or a frame count of 0, the guard does not trigger.
    if (!s.movieLoaded) {
        return false;
    }
    const player::PlayState state = pc_.PlayState(pc_.activeCamera());
    if (player::IsAtRest(state)) {
        return false;
    }
    player::PlayerContext& active = pc_.active();
    const std::int64_t frames = pc_.ops().GetFrameCount(active);
    if (frames == 0) {
        return false;
    }
    const std::int64_t position = pc_.ops().GetPosition(active);
    if (!WithinEndMargin(position, frames, active.framePeriod, active.speedCode)) {
        return false;
    }
    // The latch is set the first time the active position falls within the end margin for its
    // frame period and speed.
    s.endLatch = true;
    // Any open popup is closed when the guard first latches.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    return true;
}

void Transport::OnPositionTimer() {
    PlaybackState& s = pc_.state();
    const player::PlayState state = pc_.PlayState(pc_.activeCamera());
    // A closed player does nothing; a resting one only republishes its state.
    if (state == player::PlayState::Closed) {
        return;
    }
    if (player::IsAtRest(state)) {
        AnnouncePlayState(state);
        return;
    }
    const KestrelChildren& c = pc_.peers().widgets;
    // The slider and buttons are disabled once, on the guard's first tick, and re-enabled once
    // when it clears; guardDisabled records which was done.
    if (NearEndGuard()) {
        if (!s.guardDisabled) {
            s.guardDisabled = true;
            c.positionSlider->SetSliderEnabled(false);
            pc_.DisableAllButtons();
        }
    } else if (s.guardDisabled) {
        s.guardDisabled = false;
        c.positionSlider->SetSliderEnabled(true);
        pc_.RefreshButtons();
    }
    // A requested refresh is used up even when the guard suppresses it.
    if (s.refreshOnTick) {
        s.refreshOnTick = false;
        if (!s.guardDisabled) {
            pc_.RefreshButtons();
        }
    }
    player::PlayerContext& active = pc_.active();
    const std::int64_t p = pc_.ops().GetPosition(active);
    // Position 0 is never shown. A pending seek target holds the display until the player reports
    // a position near it. PositionUpdate sets the target to p, so it is reset to -1 straight
    // after.
    if (p > 0) {
        const std::int64_t n = pc_.ops().GetFrameCount(active);
        if (s.seekTarget < 0 || NearSeekTarget(p, s.seekTarget, n)) {
            PositionUpdate(p);
            s.seekTarget = -1;
        }
    }
}

void Transport::PositionUpdate(std::int64_t frame) {
    PlaybackState& s = pc_.state();
    const std::int64_t frameCount = pc_.model().frameCount();
    // Clamps to 0..frameCount-1: with 500 frames, 620 becomes 499 and -3 becomes 0; with 0 frames
    // every input gives 0.
    std::int64_t f = std::min<std::int64_t>(frame, frameCount - 1);
    f = std::max<std::int64_t>(f, 0);

    PlaybackPosition position;
    position.frame = f;
    position.frameCount = frameCount;
    position.parking = s.parkingKind;
    position.fullScreen = pc_.peers().state.fullScreen;
    // Every update becomes both the seek target the timer waits for and the frame the graph's
    // event jump starts from.
    s.seekTarget = f;
    lastFrame_ = f;
    // The samples point into the track in use, which the displays read only
    // while the player holds it for them.
    const auto feed = [&](const playcore::AccelSample* accel, const playcore::GpsSample* gps) {
        position.accel = accel;
        position.gps = gps;
        pc_.model().ShowPosition(position);
    };
    // A non-negative trackHolder names the context holding the sensor track, whose reader calls
    // `feed` with the samples at the frame. Otherwise the position is shown without samples.
    if (s.trackHolder >= 0) {
        pc_.ops().ReadSensorAtFrame(pc_.context(s.trackHolder), static_cast<std::int32_t>(f), feed);
    } else {
        feed(nullptr, nullptr);
    }
}

// Unlike PositionUpdate, this neither clamps the frame nor sets a seek target, and passes no
// samples or parking kind.
void Transport::ShowPosition(std::int64_t frame) {
    PlaybackPosition position;
    position.frame = frame;
    position.frameCount = pc_.model().frameCount();
    position.fullScreen = pc_.peers().state.fullScreen;
    lastFrame_ = frame;
    pc_.model().ShowPosition(position);
}

} // namespace kestrel
