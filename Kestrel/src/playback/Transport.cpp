/*
 * Implements the bottom row's commands over the coordinator's player operations for the two camera
 * contexts, 0 and 1. PositionFeed shows positions, and ContinuousPlayback opens neighbouring
 * recordings and holds the near-end guard. Several commands return at once while that guard holds.
 * The others change player state, then push the play state, speed code and play button to the
 * model and widgets, and ask the coordinator to refresh the buttons. pauseTimer_ finishes a pause
 * 100 ms after a speed reset, and fadeTimer_ raises the volume in steps after a slider seek.
 * FrameSeek is the shared seek path for the slider, the event jump and outside callers.
 */
#include "playback/Transport.h"

#include "playback/ContinuousPlayback.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackPeers.h"
#include "playback/PlaybackRules.h"
#include "playback/PositionFeed.h"
#include "shell/KestrelChildren.h"
#include "shell/KestrelLayouter.h"
#include "shell/PlayerRig.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinSliderCtrl.h"
#include "skin/UiResources.h"
#include "views/CMovieStatic.h"

#include <playcore/Settings.h>

#include <algorithm>

namespace kestrel {

namespace {

// The order the faster command walks forward through and the slower command walks back through.
constexpr int kSpeedCodes[] = {-4, -2, 1, 2, 4};

// Returns the neighbouring code: 2 gives 4 when faster and 1 when slower. At either end (4 faster,
// -4 slower) it returns the code unchanged, which ChangeSpeed takes as nothing to do. A code
// missing from the table, such as 3, maps to 1.
int NextSpeedCode(int code, bool faster) {
    const int* begin = std::begin(kSpeedCodes);
    const int* end = std::end(kSpeedCodes);
    const int* at = std::find(begin, end, code);
    if (at == end) {
        return 1;
    }
    if (faster) {
        return at + 1 == end ? code : *(at + 1);
    }
    return at == begin ? code : *(at - 1);
}

} // namespace

Transport::Transport(PlaybackCoordinator& pc, PositionFeed& feed, ContinuousPlayback& continuous)
    : pc_(pc), feed_(feed), continuous_(continuous) {
    // The fade-in ticks every 60 ms, and OnFade raises the volume by 2000 per tick.
    fadeTimer_.setInterval(60);
    QObject::connect(&fadeTimer_, &QTimer::timeout, [this] { OnFade(); });
    // The wait after a speed reset must not hold the window: the pause
    // follows on a timer, in the same order.
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setInterval(100);
    // Does the same work as PlayPause's normal-speed pause branch, after the delay.
    QObject::connect(&pauseTimer_, &QTimer::timeout, [this] {
        pc_.ops().Pause(pc_.active());
        AnnouncePlayState(player::PlayState::Paused);
        UpdateSpeedLabel();
        SetPlayButton(false);
        pc_.RefreshButtons();
    });
}

// ---------------------------------------------------------------------------
// Commands.

void Transport::PlayPause() {
    // While the delayed pause is pending, further presses are ignored, so a second pause is never
    // queued.
    if (!pc_.opening().movieLoaded() || pauseTimer_.isActive()) {
        return;
    }
    if (pc_.PlayState(pc_.activeCamera()) == player::PlayState::Playing) {
        if (continuous_.NearEndGuard()) {
            return;
        }
        // At any speed other than 1, both contexts are set back to 1 first, and the pause is left
        // to pauseTimer_.
        if (pc_.ops().GetSpeedCode(pc_.active()) != 1) {
            ResetToNormalSpeed();
            pauseTimer_.start();
            return;
        }
        pc_.ops().Pause(pc_.active());
        AnnouncePlayState(player::PlayState::Paused);
        UpdateSpeedLabel();
        SetPlayButton(false);
        pc_.RefreshButtons();
        return;
    }
    // Play starts with the stored volume applied (not saved), and ContinuousPlayback is told the
    // user asked to play.
    ApplyVolume(pc_.model().volume(), false);
    continuous_.OnUserPlay();
    StartPlaying();
}

void Transport::StartPlaying() {
    const int started = pc_.ops().Play(pc_.active());
    // Play returning 0 means nothing started: the state is still announced as Playing, but the
    // button keeps its play form.
    if (started == 0) {
        continuous_.PlayWhenOpen(); // the topology is not ready yet
    }
    AnnouncePlayState(player::PlayState::Playing);
    SetPlayButton(started != 0);
    UpdateSpeedLabel();
    pc_.RefreshButtons();
}

void Transport::ChangeSpeed(bool faster) {
    if (continuous_.NearEndGuard()) {
        return;
    }
    const int code = pc_.ops().GetSpeedCode(pc_.active());
    const int next = NextSpeedCode(code, faster);
    if (next == code) {
        return;
    }
    // Both contexts get the new code, not only the active one; the label reads it back from the
    // active context.
    for (int camera = 0; camera < 2; ++camera) {
        pc_.ops().SetSpeed(pc_.context(camera), next);
    }
    pc_.RefreshButtons();
    UpdateSpeedLabel();
}

void Transport::ToStart() {
    if (continuous_.NearEndGuard()) {
        return;
    }
    // ToStart resets the speed and volume, seeks the active context to 0 and shows 0, then
    // announces Stopped before stopping the player.
    ResetToNormalSpeed();
    ApplyVolume(pc_.model().volume(), false);
    UpdateSpeedLabel();
    pc_.ops().SeekToFrame(pc_.active(), 0);
    feed_.PositionUpdate(0);
    AnnouncePlayState(player::PlayState::Stopped);
    pc_.ops().Stop(pc_.active());
    SetPlayButton(false);
    pc_.RefreshButtons();
}

void Transport::Previous() {
    if (continuous_.NearEndGuard()) {
        return;
    }
    // The active context is paused, stopped and its view motion stopped whichever branch follows.
    pc_.ops().Pause(pc_.active());
    pc_.ops().Stop(pc_.active());
    pc_.commands().StopViewMotion();
    // With a row before the current one and a list, that row is opened. At row 0 or without a
    // list, the current movie is rewound to frame 0 at normal speed and every view repainted.
    if (pc_.model().currentIndex() > 0 && pc_.list() != nullptr) {
        continuous_.OpenAt(pc_.model().currentIndex() - 1, true);
        return;
    }
    ResetToNormalSpeed();
    pc_.ops().Stop(pc_.active());
    pc_.ops().SeekToFrame(pc_.active(), 0);
    for (CMovieStatic* view : pc_.peers().widgets.views) {
        view->update();
    }
    feed_.PositionUpdate(0);
    SetPlayButton(false);
    pc_.RefreshButtons();
}

void Transport::Next() {
    if (continuous_.NearEndGuard()) {
        return;
    }
    pc_.ops().Pause(pc_.active());
    pc_.ops().Stop(pc_.active());
    SetPlayButton(false);
    // ContinuousPlayback decides and opens the next recording; the button already shows its play
    // form.
    continuous_.NextRecordingStep();
}

bool Transport::EventJump(bool previous, std::int64_t target) {
    if (!pc_.opening().movieLoaded()) {
        return true; // nothing happens, and no second search either
    }
    // EventJumpFrame picks the frame from the model's events and channel flags relative to
    // `target`; selector 2 seeks using the active camera's state.
    const std::optional<std::int64_t> frame =
        EventJumpFrame(pc_.model().events(), pc_.model().channelFlags(), previous, target);
    if (!frame) {
        return false;
    }
    FrameSeek(2, *frame);
    // A stopped player is paused after the seek; a playing or paused one keeps its state.
    if (pc_.PlayState(pc_.activeCamera()) == player::PlayState::Stopped) {
        pc_.ops().Pause(pc_.active());
    }
    pc_.RefreshButtons();
    return true;
}

void Transport::StepTo(std::int64_t frame) {
    // Seeks only the active context, without FrameSeek's end clamp; PositionUpdate clamps the
    // shown frame to the movie.
    pc_.ops().SeekToFrame(pc_.active(), frame);
    feed_.PositionUpdate(frame);
}

void Transport::FrameSeek(int selector, std::int64_t f) {
    // Selector 0 or 1 names the camera whose play state decides the pause and replay, and 2 means
    // the active camera. The seek itself goes to every context holding a movie.
    const int camera = selector == 2 ? pc_.activeCamera() : selector;
    const player::PlayState state = pc_.PlayState(camera);
    if (state == player::PlayState::Closed) {
        return;
    }
    const std::int64_t length = pc_.model().frameCount();
    const int speed = pc_.ops().GetSpeedCode(pc_.active());
    // The guard grows with speed: 20 frames at normal, 40 at code 2, 80 at code 4, and 20 for any
    // other code. With 1000 frames at code 4, f = 990 seeks to 920 but shows 990; f = 1200 shows
    // 999.
    const int guard = speed == 2 ? 40 : speed == 4 ? 80 : 20;
    const std::int64_t target = std::min(f, length - guard);
    std::int64_t shown = std::min(f, length - 1);
    shown = std::max<std::int64_t>(shown, 0);
    const int margin = EndMargin(pc_.ops().GetFramePeriod(pc_.active()), speed);
    if (state == player::PlayState::Playing) {
        pc_.ops().Pause(pc_.context(camera));
    }
    for (int i = 0; i < 2; ++i) {
        if (!player::HoldsMovie(pc_.PlayState(i))) {
            continue;
        }
        // Each context is also limited by its own frame count minus twice the margin. A negative
        // result, from a movie shorter than 2 * margin, skips that context's seek.
        const std::int64_t to =
            std::min(pc_.ops().GetFrameCount(pc_.context(i)) - 2 * margin, target);
        if (to >= 0) {
            pc_.ops().SeekToFrame(pc_.context(i), to);
        }
    }
    // The display gets the requested frame clamped to 0..length-1, not the guarded seek target.
    feed_.PositionUpdate(shown);
    // Only the selected camera's context is paused and played again, and only when it was playing.
    if (state == player::PlayState::Playing) {
        pc_.ops().Play(pc_.context(camera));
    }
}

// ---------------------------------------------------------------------------
// Sliders and volume.

void Transport::SliderPress(int sliderId, int position) {
    // Ignored in the wait state, for other sliders, or with no movie loaded.
    if (pc_.opening().waitState() || sliderId != kPositionSliderId ||
        !pc_.opening().movieLoaded()) {
        return;
    }
    CSkinSliderCtrl* slider = pc_.peers().widgets.positionSlider;
    // The active context is muted while the slider is held; the fade after the seek brings the
    // volume back.
    pc_.ops().SetVolume(pc_.active(), 0);
    // The state at press is kept so the seek can resume play.
    sliderMemory_ = pc_.PlayState(pc_.activeCamera());
    if (sliderMemory_ != player::PlayState::Paused) {
        pc_.ops().Pause(pc_.active());
    }
    // A press on the track beside the thumb seeks at once. A press on the thumb starts a drag that
    // moves only the display until release.
    sliderThumbPress_ = !slider->pressOffThumb();
    if (!sliderThumbPress_) {
        SliderSeek(position);
    }
}

void Transport::SliderMove(int sliderId, int position) {
    if (pc_.opening().waitState()) {
        return;
    }
    if (sliderId == kPositionSliderId) {
        // During a thumb drag the players are not sought; only the shown position follows.
        if (pc_.opening().movieLoaded() && sliderThumbPress_) {
            feed_.PositionUpdate(position);
        }
    } else if (sliderId == kVolumeSliderId) {
        // Each volume slider move applies and saves the volume.
        ApplyVolume(position);
    }
}

void Transport::SliderRelease(int sliderId, int position) {
    if (pc_.opening().waitState()) {
        return;
    }
    if (sliderId == kPositionSliderId) {
        if (pc_.opening().movieLoaded() && sliderThumbPress_) {
            // The flag is cleared first, so only the first release after a thumb press seeks.
            sliderThumbPress_ = false;
            SliderSeek(position);
        }
    } else if (sliderId == kVolumeSliderId) {
        ApplyVolume(position);
    }
}

// The position is capped at the frame count minus twice the end margin, and at 0 from below. With
// 1000 frames and a margin of 15, 990 becomes 970; FrameSeek then applies its speed guard.
void Transport::SliderSeek(int position) {
    player::PlayerContext& active = pc_.active();
    const int margin = EndMargin(pc_.ops().GetFramePeriod(active), pc_.ops().GetSpeedCode(active));
    const std::int64_t target =
        std::min<std::int64_t>(position, pc_.ops().GetFrameCount(active) - 2 * margin);
    FrameSeek(2, std::max<std::int64_t>(target, 0));
    // Play resumes only when the press found the player playing.
    if (sliderMemory_ == player::PlayState::Playing) {
        pc_.ops().Play(active);
    }
    pc_.RefreshButtons();
    // The fade starts from 0 after every slider seek, undoing the mute set at press.
    ramp_ = 0;
    fadeTimer_.start();
}

void Transport::OnFade() {
    // Once the ramp reaches the stored volume, the full volume is applied without saving and the
    // fade stops. For volume 5000 the ticks set 0, 2000 and 4000, and the fourth tick applies
    // 5000.
    if (ramp_ >= pc_.model().volume()) {
        ApplyVolume(pc_.model().volume(), false);
        fadeTimer_.stop();
        return;
    }
    // Only the active context is raised during the fade.
    pc_.ops().SetVolume(pc_.active(), ramp_);
    ramp_ += 2000;
}

void Transport::ApplyVolume(int volume, bool save) {
    PlaybackModel& model = pc_.model();
    model.SetVolume(volume);
    if (save) {
        pc_.peers().ui.settings().WriteNumber(playcore::settings::kDisplay,
                                              playcore::settings::kVolume, model.volume());
    }
    // Only initialized contexts get a volume; the inactive camera gets 0.
    const int active = pc_.activeCamera();
    for (int camera = 0; camera < 2; ++camera) {
        if (pc_.ops().IsInitialized(pc_.context(camera))) {
            pc_.ops().SetVolume(pc_.context(camera), camera == active ? model.volume() : 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Small pieces.

void Transport::StopPlayback() {
    // A context holding a movie is paused (unless already paused) and stopped. Both timers stop,
    // so no delayed pause or fade runs afterwards, and Stopped is announced even without a movie.
    player::PlayerContext& active = pc_.active();
    if (player::HoldsMovie(pc_.PlayState(pc_.activeCamera()))) {
        if (pc_.PlayState(pc_.activeCamera()) != player::PlayState::Paused) {
            pc_.ops().Pause(active);
        }
        pc_.ops().Stop(active);
    }
    pauseTimer_.stop();
    fadeTimer_.stop();
    AnnouncePlayState(player::PlayState::Stopped);
}

void Transport::ResetToNormalSpeed() {
    for (int camera = 0; camera < 2; ++camera) {
        pc_.ops().SetSpeed(pc_.context(camera), 1);
    }
    UpdateSpeedLabel();
}

void Transport::SetPlayButton(bool playing) {
    const PlaybackPeers& d = pc_.peers();
    // The play/pause button is bottom button 2; nothing is changed when it is absent.
    CSkinButton* button = d.widgets.bottomButtons[2];
    if (button == nullptr) {
        return;
    }
    button->SetImages(playing ? 147 : 148);
    button->SetTexts(d.ui.Text(playing ? 11 : 12));
}

void Transport::UpdateSpeedLabel() {
    pc_.model().SetSpeedCode(pc_.ops().GetSpeedCode(pc_.active()));
}

void Transport::AnnouncePlayState(player::PlayState state) {
    pc_.model().SetPlayState(state);
}

} // namespace kestrel
