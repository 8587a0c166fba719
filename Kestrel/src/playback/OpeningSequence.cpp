/*
 * Opens the current recording in steps driven by timers, view-ready reports and a worker-thread
 * completion, with the stage kept in an OpeningState that NextOpening advances. Request stops the
 * player and arms a 500 ms check and a 30 s timeout. OnCheck reopens both cameras' files, and
 * OnViewReady waits until every opened camera is ready and starts the thread that loads the sensor
 * track. OnOpenDone arms the 100 ms commit, and OnCommit hands the track to the model and preloads
 * the next recording. openSerial_ rises on each request, cancel and passed check, so an older
 * open's completion is dropped. A request that arrives mid-sequence waits, and Advance reports
 * when it is due.
 */
#include "playback/OpeningSequence.h"

#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackPeers.h"
#include "playback/RecordingListPort.h"
#include "shell/KestrelChildren.h"
#include "shell/KestrelLayouter.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/CSkinSliderCtrl.h"
#include "skin/UiResources.h"
#include "views/CControllerDlg.h"
#include "views/CMovieStatic.h"

#include <playcore/SensorSlot.h>

#include <QApplication>
#include <QWidget>

#include <array>
#include <utility>

namespace kestrel {

namespace {

// Assigning to a joinable std::thread calls std::terminate, so each thread member is joined here
// before reuse and before destruction.
void Join(std::thread& t) {
    if (t.joinable()) {
        t.join();
    }
}

} // namespace

OpeningSequence::OpeningSequence(PlaybackCoordinator& pc) : pc_(pc) {
    checkTimer_.setSingleShot(true);
    checkTimer_.setInterval(500);
    QObject::connect(&checkTimer_, &QTimer::timeout, [this] { OnCheck(); });
    timeoutTimer_.setSingleShot(true);
    timeoutTimer_.setInterval(30000);
    QObject::connect(&timeoutTimer_, &QTimer::timeout, [this] { OnTimeout(); });
    commitTimer_.setSingleShot(true);
    commitTimer_.setInterval(100);
    QObject::connect(&commitTimer_, &QTimer::timeout, [this] { OnCommit(); });
}

// The worker lambdas hold pointers to the player contexts and the window, so they are joined
// first. The wait cursor is then restored if it is still shown.
OpeningSequence::~OpeningSequence() {
    JoinThreads();
    SetWaitState(false);
}

void OpeningSequence::JoinThreads() {
    Join(openThread_);
    Join(preloadThread_);
}

// The timers stop first so that none of them fires into the cancelled state. The serial increase
// makes a posted completion stale.
void OpeningSequence::Cancel() {
    checkTimer_.stop();
    timeoutTimer_.stop();
    commitTimer_.stop();
    Advance(OpeningEvent::Cancelled);
    readyCount_ = 0;
    ++openSerial_;
    SetWaitState(false);
}

// Qt stacks override cursors, so every set needs exactly one restore. The flag keeps the calls
// paired.
void OpeningSequence::SetWaitState(bool on) {
    if (waitState_ == on) {
        return;
    }
    waitState_ = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

bool OpeningSequence::TakeOpenFailure() {
    const bool failed = openFailure_;
    openFailure_ = false;
    return failed;
}

void OpeningSequence::MoviesClosed() {
    fileValid_ = {};
    movieLoaded_ = false;
    trackHolder_ = -1;
}

// Returns true only on the step where a waiting request is released back to Requested. Callers
// then call Request, which opens whatever index is current.
bool OpeningSequence::Advance(OpeningEvent event) {
    const OpeningState next = NextOpening(state_, event);
    const bool waitingRequestDue =
        state_.requestWaiting && !next.requestWaiting && next.stage == OpeningStage::Requested;
    state_ = next;
    return waitingRequestDue;
}

// An invalid index or a missing descriptor gives two empty paths, which RunCheck treats as no file
// for either camera.
std::pair<std::string, std::string> OpeningSequence::PathsOf(int index) {
    const auto d = pc_.IndexValid(index) ? pc_.list()->Recording(index) : std::nullopt;
    if (!d) {
        return {};
    }
    return {d->mainPath, d->rearPath};
}

// Returns false without side effects when the current index is invalid.
bool OpeningSequence::Request(bool resetPosition, bool resetGraph, bool resetPanel) {
    if (!pc_.IndexValid(pc_.model().currentIndex())) {
        return false;
    }
    // A completion of an earlier open no longer counts.
    ++openSerial_;
    const int camera = pc_.activeCamera();
    const player::PlayState state = pc_.PlayState(camera);
    if (state == player::PlayState::Playing || state == player::PlayState::Paused) {
        pc_.ops().Stop(pc_.context(camera));
    }
    pc_.transport().SetPlayButton(false);
    movieLoaded_ = false;
    if (resetPosition) {
        pc_.positionFeed().ShowPosition(0);
    }
    pc_.model().BeginOpen(resetGraph, resetPanel);
    if (!pc_.continuous().endActionRunning()) {
        pc_.RefreshButtons();
    }
    checkTimer_.stop();
    // A wait left running by an earlier request is ended, so its timeout cannot fire and its
    // cursor is popped before a new one is pushed.
    if (waitState_) {
        timeoutTimer_.stop();
        SetWaitState(false);
    }
    Advance(OpeningEvent::Request);
    // Only when the state machine reaches Requested are the cursor, the disabled buttons and both
    // timers set up.
    if (state_.stage == OpeningStage::Requested) {
        SetWaitState(true);
        pc_.DisableAllButtons();
        timeoutTimer_.start();
        checkTimer_.start();
    }
    // Otherwise the check or its ready reports are under way: this request
    // waits its turn and then opens whatever is current.
    return true;
}

void OpeningSequence::OnCheck() {
    checkTimer_.stop();
    Advance(OpeningEvent::CheckDue);
    // When a cancel or another event has moved the stage away from Checking, only the cursor is
    // dropped.
    if (state_.stage != OpeningStage::Checking) {
        SetWaitState(false);
        return;
    }
    const bool ok = RunCheck();
    SetWaitState(false);
    if (ok) {
        Advance(OpeningEvent::CheckPassed);
        return;
    }
    // Failure path. The timeout is stopped, and at the last row the end of the folder is marked. A
    // request that waited during the check is then opened.
    timeoutTimer_.stop();
    pc_.continuous().OnOpenFailed();
    if (pc_.model().currentIndex() + 1 >= pc_.ListCount()) {
        pc_.continuous().MarkEndOfFolder();
    }
    pc_.RefreshButtons();
    pc_.commands().SetEnlarge(false);
    if (Advance(OpeningEvent::CheckFailed)) {
        Request(true, true, false);
    }
}

bool OpeningSequence::RunCheck() {
    const PlaybackPeers& d = pc_.peers();
    const KestrelChildren& c = d.widgets;
    const player::PlayerOps& ops = pc_.ops();

    pc_.positionFeed().Stop();
    c.positionSlider->SetSliderEnabled(true);
    openFailure_ = false;
    movieLoaded_ = false;
    pc_.positionFeed().ForgetSeek();
    readyCount_ = 0;
    trackHolder_ = -1;
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    pc_.commands().StopViewMotion();

    // The model lets go of the track before each initialised context releases its own and closes,
    // so the model holds no track of a closed context.
    pc_.model().ReleaseTrack();
    for (int camera = 0; camera < 2; ++camera) {
        player::PlayerContext& ctx = pc_.context(camera);
        if (ops.IsInitialized(ctx)) {
            ops.ReleaseSensorTrack(ctx);
            ops.Close(ctx);
        }
        fileValid_[static_cast<size_t>(camera)] = false;
    }
    pc_.commands().MarkViewsHolding();
    pc_.DisableAllButtons();

    const auto [mainPath, rearPath] = PathsOf(pc_.model().currentIndex());
    const std::string* paths[2] = {&mainPath, &rearPath};
    // A camera stays invalid when its context is not initialised or its path is empty.
    for (int camera = 0; camera < 2; ++camera) {
        player::PlayerContext& ctx = pc_.context(camera);
        if (!ops.IsInitialized(ctx) || paths[camera]->empty()) {
            continue;
        }
        fileValid_[static_cast<size_t>(camera)] = ops.Open(ctx, *paths[camera]);
    }
    if (fileValid_[0] || fileValid_[1]) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        const auto rec = pc_.list()->Recording(pc_.model().currentIndex());
        // parkingKind_ is true only when the descriptor exists and its parking value is exactly 1.
        parkingKind_ = rec && rec->parking == 1;
        ++openSerial_;
        return true;
    }

    d.layouter.RefreshMapWindow();
    const bool last = pc_.model().currentIndex() + 1 >= pc_.ListCount();
    if (last) {
        pc_.continuous().MarkEndOfFolder();
        if (pc_.continuous().continuing()) {
            // Continuous playback does not stop at a broken last recording:
            // it moves on to the following folder.
            QTimer::singleShot(0, &d.window, [this] { pc_.continuous().MoveToNextFolder(); });
        }
    } else if (pc_.continuous().continuing()) {
        // The continuation skips the broken row: OpenAt calls Request while the stage is still
        // Checking, so by Request's note that request waits, and OnCheck's Advance(CheckFailed)
        // can then release it.
        pc_.continuous().NextRecordingStep();
    } else {
        for (CMovieStatic* view : c.views) {
            view->update();
        }
        // Only an open the user started shows the error message and leaves openFailure_ for
        // TakeOpenFailure.
        openFailure_ = true;
        d.prompts.ShowMessage(&d.window, d.ui, d.ui.Text(99), QStringLiteral("ERROR"), MB_OK);
    }
    return false;
}

void OpeningSequence::OnViewReady(int) {
    if (state_.stage != OpeningStage::AwaitingReady) {
        return; // a report of a session closed since
    }
    ++readyCount_;
    // Example: with both files valid, expected is 2, so the first report only counts. With one
    // valid file, the first report completes.
    const int expected = fileValid_[0] && fileValid_[1] ? 2 : 1;
    if (readyCount_ < expected) {
        return;
    }
    readyCount_ = 0;
    if (Advance(OpeningEvent::AllReady)) {
        // Another recording was selected meanwhile: open that one instead.
        checkTimer_.stop();
        Request(true, true, false);
        return;
    }
    const PlaybackPeers& d = pc_.peers();
    const KestrelChildren& c = d.widgets;
    const player::PlayerOps& ops = pc_.ops();

    // The shown camera switches to the only camera with a valid file. With both files valid, it
    // stays as it was.
    int shown = d.state.shownCamera;
    if (fileValid_[1] && !fileValid_[0]) {
        shown = 1;
    } else if (fileValid_[0] && !fileValid_[1]) {
        shown = 0;
    }
    if (shown != d.state.shownCamera) {
        pc_.commands().ExchangeViews(shown);
    }

    for (int camera = 0; camera < 2; ++camera) {
        ops.SetPresentationRate(pc_.context(camera), 1); // single mode
    }
    // Each view gives its context the mode and the view's aspect.
    const int mainMode = d.glAvailable ? c.views[0]->preferredDisplayMode() : 2;
    c.views[0]->SetDisplayMode(mainMode);
    c.views[1]->SetDisplayMode(5);
    if (fileValid_[0]) {
        ops.SetKeepAspect(pc_.context(0), d.state.keepAspect ? 1 : 0);
    }

    checkTimer_.stop();
    // A new movie is ready, so the near-end latch from the previous movie no longer holds.
    pc_.continuous().ReleaseEndLatch();
    pc_.positionFeed().RefreshButtonsOnNextTick();

    pc_.transport().UpdateSpeedLabel();
    pc_.commands().MarkViewsHolding();
    c.controller->EnableForDisplayMode(
        c.views[static_cast<size_t>(pc_.activeCamera())]->displayMode());

    // PlayAtOnce sets movieLoaded_, so OnOpenDone will not start the playback a second time.
    if (pc_.continuous().TakeAutoPlay()) {
        PlayAtOnce();
    }
    StartOpenThread();
}

void OpeningSequence::StartOpenThread() {
    // The previous open thread is joined before the member is reassigned.
    Join(openThread_);
    // The paths are copied here: the list belongs to a window, and this
    // keeps the thread away from it.
    const auto [mainPath, rearPath] = PathsOf(pc_.model().currentIndex());
    // The contexts in the order the track is taken from: the main camera's
    // when it can, else the rear camera's.
    std::array<player::PlayerContext*, 2> usable{};
    for (int camera = 0; camera < 2; ++camera) {
        player::PlayerContext& ctx = pc_.context(camera);
        if (pc_.ops().IsInitialized(ctx) && fileValid_[static_cast<size_t>(camera)]) {
            usable[static_cast<size_t>(camera)] = &ctx;
        }
    }
    QObject* target = &pc_.peers().window;
    const player::PlayerOps* ops = &pc_.ops();
    // The serial is captured by value, so OnOpenDone can match the completion to this open.
    const std::uint64_t serial = openSerial_;
    // The whole read runs here, never on the user-interface thread, which
    // hears of it by the posted completion. A track the preload of the
    // previous recording has already read is taken over, not read again.
    openThread_ = std::thread([=] {
        int holder = -1;
        const std::string* paths[2] = {&mainPath, &rearPath};
        // holder becomes the first usable camera whose LoadSensorTrack succeeds. Example: main
        // context unusable and rear loads, so holder is 1. When neither loads, it stays -1.
        for (int camera = 0; camera < 2 && holder < 0; ++camera) {
            player::PlayerContext* ctx = usable[static_cast<size_t>(camera)];
            if (ctx != nullptr && ops->LoadSensorTrack(*ctx, *paths[camera])) {
                holder = camera;
            }
        }
        PostAppMessage(target, UM_OPEN_DONE, static_cast<std::int64_t>(serial), holder);
    });
}

void OpeningSequence::StartPreload() {
    Join(preloadThread_);
    // Past the last row nothing is preloaded. Both contexts are passed whether or not their files
    // opened.
    const int next = pc_.model().currentIndex() + 1;
    if (!pc_.IndexValid(next)) {
        return;
    }
    const auto [mainPath, rearPath] = PathsOf(next);
    player::PlayerContext* main = &pc_.context(0);
    player::PlayerContext* rear = &pc_.context(1);
    const player::PlayerOps* ops = &pc_.ops();
    preloadThread_ =
        std::thread([=] { ops->PreloadSensorTracks(*main, *rear, mainPath, rearPath); });
}

void OpeningSequence::ReapplySpeedAndVolume() {
    pc_.transport().ApplyVolume(pc_.model().volume(), false);
    // The active context's speed code is copied to both cameras so they run at one speed.
    const int code = pc_.ops().GetSpeedCode(pc_.active());
    for (int camera = 0; camera < 2; ++camera) {
        pc_.ops().SetSpeed(pc_.context(camera), code);
    }
}

void OpeningSequence::OnOpenDone(std::uint64_t serial, int holder) {
    // A completion is dropped when its serial is older or the stage has already moved on.
    if (serial != openSerial_ || state_.stage != OpeningStage::LoadingTrack) {
        return; // a newer open has started
    }
    Advance(OpeningEvent::TrackLoaded);
    // A recording without a sensor track still plays; its displays stay empty.
    trackHolder_ = holder;
    if (!movieLoaded_) {
        // Not started at the ready step: the recording becomes playable now.
        movieLoaded_ = true;
        SetWaitState(false);
        pc_.RefreshButtons();
        ReapplySpeedAndVolume();
        if (pc_.continuous().TakeAutoPlay()) {
            pc_.transport().StartPlaying();
        } else {
            pc_.transport().SetPlayButton(false);
        }
    }
    // The commit runs 100 ms later through the single-shot timer. OnCommit checks the stage again
    // in case a new selection came in between.
    commitTimer_.start();
    if (!player::HoldsMovie(pc_.PlayState(1))) {
        pc_.ops().Repaint(pc_.active());
    }
}

void OpeningSequence::PlayAtOnce() {
    movieLoaded_ = true;
    ReapplySpeedAndVolume();
    pc_.transport().StartPlaying();
    SetWaitState(false);
    pc_.RefreshButtons();
}

void OpeningSequence::OnCommit() {
    if (state_.stage != OpeningStage::Committing) {
        return; // a new selection replaced the open this step was for
    }
    Advance(OpeningEvent::CommitDue);
    if (!pc_.IndexValid(pc_.model().currentIndex())) {
        return;
    }
    const PlaybackPeers& d = pc_.peers();
    const KestrelChildren& c = d.widgets;
    const player::PlayerOps& ops = pc_.ops();

    for (int camera = 0; camera < 2; ++camera) {
        if (player::HoldsMovie(pc_.PlayState(camera))) {
            ops.SetKeepAspect(pc_.context(camera), d.state.keepAspect ? 1 : 0);
        }
    }
    int resolution = 0;
    int width = 0;
    int height = 0;
    if (player::HoldsMovie(pc_.PlayState(1)) && ops.GetVideoSize(pc_.context(1), &width, &height)) {
        // Only a rear height of 720 or 1080 gives a nonzero code. Any other height, or no rear
        // movie, stores 0.
        resolution = height == 720 ? 3 : height == 1080 ? 5 : 0;
    }

    c.positionSlider->SetPos(0);
    PlaybackCommit commit;
    // With trackHolder_ at -1, the commit carries no track and committed stays false.
    if (trackHolder_ >= 0) {
        // The track goes into use in the context that loaded it, so the
        // displays follow whichever camera is shown.
        const player::SensorTrackCommit taken = ops.CommitSensorTrack(pc_.context(trackHolder_));
        commit.sensor = taken.figures;
        commit.committed = taken.track != nullptr;
        commit.track = taken.track;
    }
    commit.row = pc_.model().currentIndex();
    // The list entry is updated before it is read back, so commit.recording carries the new
    // resolution and sensor figures.
    pc_.list()->Update(commit.row, [&](playcore::RecordingDescriptor& rec) {
        rec.resolutionCode = resolution;
        commit.sensor.ApplyTo(rec);
    });
    commit.recording = pc_.list()->Recording(commit.row);
    commit.framePeriodMs = ops.GetFramePeriod(pc_.active());
    commit.mainFrames =
        player::HoldsMovie(pc_.PlayState(0)) ? ops.GetFrameCountAlias(pc_.context(0)) : 0;
    commit.rearFrames =
        player::HoldsMovie(pc_.PlayState(1)) ? ops.GetFrameCountAlias(pc_.context(1)) : 0;
    const bool trackCommitted = commit.committed;
    // The frame count first: the displays read it with the recording.
    pc_.model().SetFrameCount(ops.GetFrameCount(pc_.active()));
    pc_.model().Commit(std::move(commit));
    // The map window is refreshed when no track was committed or the layout is Small.
    if (!trackCommitted || d.state.layout == Layout::Small) {
        d.layouter.RefreshMapWindow();
    }
    pc_.RefreshButtons();
    // A recording already started by autoplay keeps its position. Any other state is put back to
    // frame 0.
    if (pc_.PlayState(pc_.activeCamera()) != player::PlayState::Playing) {
        ops.SeekToFrame(pc_.active(), 0);
    }

    pc_.transport().UpdateSpeedLabel();
    pc_.transport().ApplyVolume(pc_.model().volume(), false);
    pc_.positionFeed().PositionUpdate(0);
    pc_.positionFeed().ForgetSeek();
    pc_.positionFeed().Start();
    StartPreload();
}

// The open is given up: the cursor goes, the continuation clears its end and latch state, and a
// request that waited is opened.
void OpeningSequence::OnTimeout() {
    timeoutTimer_.stop();
    SetWaitState(false);
    pc_.continuous().OnOpenTimedOut();
    pc_.RefreshButtons();
    if (Advance(OpeningEvent::TimedOut)) {
        Request(true, true, false);
    }
}

} // namespace kestrel
