#include "playback/Transport.h"

#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackPeers.h"
#include "playback/PlaybackRules.h"
#include "playback/RecordingListPort.h"
#include "shell/CContainerDialog.h"
#include "shell/KestrelChildren.h"
#include "shell/KestrelLayouter.h"
#include "shell/PlayerRig.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinSliderCtrl.h"
#include "skin/UiResources.h"
#include "views/CMovieStatic.h"

#include <playcore/Settings.h>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>

namespace kestrel {

namespace {

constexpr int kSpeedCodes[] = {-4, -2, 1, 2, 4};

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

Transport::Transport(PlaybackCoordinator& pc) : pc_(pc) {
    positionTimer_.setInterval(100);
    QObject::connect(&positionTimer_, &QTimer::timeout, [this] { OnPositionTimer(); });
    fadeTimer_.setInterval(60);
    QObject::connect(&fadeTimer_, &QTimer::timeout, [this] { OnFade(); });
    // The wait after a speed reset must not hold the window: the pause
    // follows on a timer, in the same order.
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setInterval(100);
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
    PlaybackState& s = pc_.state();
    s.userStarted = true;
    if (!s.movieLoaded || pauseTimer_.isActive()) {
        return;
    }
    if (pc_.PlayState(pc_.activeCamera()) == player::PlayState::Playing) {
        if (NearEndGuard()) {
            return;
        }
        if (pc_.active().speedCode != 1) {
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
    ApplyVolume(pc_.model().volume(), false);
    s.pausedAtEnd = false;
    StartPlaying();
}

void Transport::StartPlaying() {
    const int started = pc_.ops().Play(pc_.active());
    if (started == 0) {
        pc_.state().autoPlay = true; // the topology is not ready yet
    }
    AnnouncePlayState(player::PlayState::Playing);
    SetPlayButton(started != 0);
    UpdateSpeedLabel();
    pc_.RefreshButtons();
}

void Transport::ChangeSpeed(bool faster) {
    if (NearEndGuard()) {
        return;
    }
    const int code = pc_.active().speedCode;
    const int next = NextSpeedCode(code, faster);
    if (next == code) {
        return;
    }
    for (int camera = 0; camera < 2; ++camera) {
        pc_.ops().SetSpeed(pc_.context(camera), next);
    }
    pc_.RefreshButtons();
    UpdateSpeedLabel();
}

void Transport::ToStart() {
    if (NearEndGuard()) {
        return;
    }
    ResetToNormalSpeed();
    ApplyVolume(pc_.model().volume(), false);
    UpdateSpeedLabel();
    pc_.ops().SeekToFrame(pc_.active(), 0);
    PositionUpdate(0);
    AnnouncePlayState(player::PlayState::Stopped);
    pc_.ops().Stop(pc_.active());
    SetPlayButton(false);
    pc_.RefreshButtons();
}

void Transport::OpenAt(int index, bool resetGraph) {
    pc_.model().SetCurrentIndex(index);
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    pc_.list()->SelectRow(index);
    ShowPosition(0);
    pc_.opening().Request(true, resetGraph, false);
}

void Transport::Previous() {
    if (NearEndGuard()) {
        return;
    }
    pc_.ops().Pause(pc_.active());
    pc_.ops().Stop(pc_.active());
    pc_.commands().StopViewMotion();
    if (pc_.model().currentIndex() > 0 && pc_.list() != nullptr) {
        OpenAt(pc_.model().currentIndex() - 1, true);
        return;
    }
    ResetToNormalSpeed();
    pc_.ops().Stop(pc_.active());
    pc_.ops().SeekToFrame(pc_.active(), 0);
    for (CMovieStatic* view : pc_.peers().widgets.views) {
        view->update();
    }
    PositionUpdate(0);
    SetPlayButton(false);
    pc_.RefreshButtons();
}

void Transport::Next() {
    if (NearEndGuard()) {
        return;
    }
    pc_.ops().Pause(pc_.active());
    pc_.ops().Stop(pc_.active());
    SetPlayButton(false);
    NextRecordingStep();
}

void Transport::NextRecordingStep() {
    pc_.commands().StopViewMotion();
    PlaybackState& s = pc_.state();
    RecordingListPort* list = pc_.list();
    if (list == nullptr) {
        return;
    }
    if (pc_.model().currentIndex() + 1 < list->Count()) {
        s.pausedAtEnd = false;
        OpenAt(pc_.model().currentIndex() + 1, true);
        return;
    }
    if (list->HasNextFolder()) {
        pc_.ops().Pause(pc_.active());
        ApplyVolume(pc_.model().volume(), false);
        UpdateSpeedLabel();
        if (!s.endActionRunning) {
            pc_.ops().Stop(pc_.active());
        }
    } else {
        // The end of the last folder: back to the start of this recording, stopped.
        ResetToNormalSpeed();
        s.pausedAtEnd = true;
        s.autoPlay = false;
        s.continuous = false;
        pc_.opening().Request(true, false, false);
        pc_.ops().Stop(pc_.active());
        SetPlayButton(false);
    }
    s.endOfFolder = true;
}

void Transport::OnMovieEnd(int camera) {
    PlaybackState& s = pc_.state();
    if (s.pausedAtEnd || !s.movieLoaded || camera != pc_.activeCamera() || pc_.list() == nullptr) {
        return;
    }
    s.endActionRunning = true;
    s.autoPlay = true; // continuous playback: the next recording plays when opened
    s.continuous = true;
    NextRecordingStep();
    s.endActionRunning = false;
    if (s.endOfFolder) {
        MoveToNextFolder();
    }
}

void Transport::MoveToNextFolder() {
    PlaybackState& s = pc_.state();
    if (pc_.list() != nullptr && pc_.list()->SelectNextFolder()) {
        return; // UM_FOLDER_SELECTED continues there
    }
    s.endOfFolder = false;
    s.autoPlay = false;
    s.continuous = false;
    pc_.commands().SetEnlarge(false);
    if (pc_.peers().state.fullScreen) {
        pc_.peers().actions.LeaveFullScreen();
    } else {
        pc_.peers().actions.ApplyLayout();
    }
    pc_.RefreshButtons();
}

void Transport::OnFolderSelected() {
    PlaybackState& s = pc_.state();
    RecordingListPort* list = pc_.list();
    if (list == nullptr) {
        return;
    }
    const bool continuing = s.endOfFolder;
    {
        StopPlayback();
        if (!continuing) {
            ResetToNormalSpeed();
            s.autoPlay = false;
            s.continuous = false;
        }
        pc_.opening().Cancel();
        pc_.commands().CloseMovies();
        pc_.model().Clear();
        pc_.model().SetCurrentIndex(-1);
        int count = list->LoadSelectedFolder();
        SetPlayButton(false);
        pc_.RefreshButtons();
        if (count == 0 && continuing) {
            while (count == 0 && list->LoadNextFolder(&count)) {
            }
        }
        if (count > 0) {
            s.endOfFolder = false;
            list->SelectFirstRow();
            return;
        }
    }
    if (continuing) {
        s.endOfFolder = false;
        s.autoPlay = false;
        pc_.commands().SetEnlarge(false);
        pc_.peers().actions.ApplyLayout();
        pc_.RefreshButtons();
    }
}

void Transport::OnSourceGone() {
    PlaybackState& s = pc_.state();
    const PlaybackPeers& d = pc_.peers();
    pc_.opening().Cancel();
    {
        StopPlayback();
        ResetToNormalSpeed();
        pc_.commands().CloseMovies();
        if (d.state.shownCamera != 0) {
            pc_.commands().ExchangeViews(0);
        }
        pc_.model().SetCurrentIndex(-1);
        s.autoPlay = false;
        s.continuous = false;
        s.endOfFolder = false;
        s.pausedAtEnd = false;
        s.csvAvailable = false;
        if (pc_.list() != nullptr) {
            pc_.list()->Clear();
        }
    }
    if (d.widgets.mapWindow != nullptr) {
        d.widgets.mapWindow->hide();
    }
    SetPlayButton(false);
    for (int camera = 0; camera < 2; ++camera) {
        d.players.moment(camera).zoom = 0.0f;
        d.widgets.views[static_cast<size_t>(camera)]->SetZoomFactor(1.0f);
    }
    if (d.state.fullScreen) {
        d.actions.LeaveFullScreen();
    }
    pc_.model().SetFrameCount(0);
    ShowPosition(0);
    pc_.model().Clear();
    pc_.RefreshButtons();
    // Run from the removed medium: nothing left to run from.
    const std::filesystem::path self = QCoreApplication::applicationFilePath().toStdString();
    std::error_code ec;
    if (!std::filesystem::exists(self, ec)) {
        d.actions.ShutDown();
        QCoreApplication::exit(0);
    }
}

bool Transport::EventJump(bool previous, std::int64_t target) {
    PlaybackState& s = pc_.state();
    if (!s.movieLoaded) {
        return true; // nothing happens, and no second search either
    }
    const std::optional<std::int64_t> frame =
        EventJumpFrame(pc_.model().events(), pc_.model().channelFlags(), previous, target);
    if (!frame) {
        return false;
    }
    FrameSeek(2, *frame);
    if (pc_.PlayState(pc_.activeCamera()) == player::PlayState::Stopped) {
        pc_.ops().Pause(pc_.active());
    }
    pc_.RefreshButtons();
    return true;
}

void Transport::StepTo(std::int64_t frame) {
    pc_.ops().SeekToFrame(pc_.active(), frame);
    PositionUpdate(frame);
}

void Transport::FrameSeek(int selector, std::int64_t f) {
    const int camera = selector == 2 ? pc_.activeCamera() : selector;
    const player::PlayState state = pc_.PlayState(camera);
    if (state == player::PlayState::Closed) {
        return;
    }
    const std::int64_t length = pc_.model().frameCount();
    const int speed = pc_.active().speedCode;
    const int guard = speed == 2 ? 40 : speed == 4 ? 80 : 20;
    const std::int64_t target = std::min(f, length - guard);
    std::int64_t shown = std::min(f, length - 1);
    shown = std::max<std::int64_t>(shown, 0);
    const int margin = EndMargin(pc_.active().framePeriod, speed);
    if (state == player::PlayState::Playing) {
        pc_.ops().Pause(pc_.context(camera));
    }
    for (int i = 0; i < 2; ++i) {
        if (!player::HoldsMovie(pc_.PlayState(i))) {
            continue;
        }
        const std::int64_t to =
            std::min(pc_.ops().GetFrameCount(pc_.context(i)) - 2 * margin, target);
        if (to >= 0) {
            pc_.ops().SeekToFrame(pc_.context(i), to);
        }
    }
    PositionUpdate(shown);
    if (state == player::PlayState::Playing) {
        pc_.ops().Play(pc_.context(camera));
    }
}

// ---------------------------------------------------------------------------
// Small pieces.

void Transport::StopPlayback() {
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
    CSkinButton* button = d.widgets.bottomButtons[2];
    if (button == nullptr) {
        return;
    }
    button->SetImages(playing ? 147 : 148);
    button->SetTexts(d.ui.Text(playing ? 11 : 12));
}

void Transport::UpdateSpeedLabel() {
    pc_.model().SetSpeedCode(pc_.active().speedCode);
}

void Transport::AnnouncePlayState(player::PlayState state) {
    pc_.model().SetPlayState(state);
}

} // namespace kestrel
