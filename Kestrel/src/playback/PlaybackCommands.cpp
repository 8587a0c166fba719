/*
 * Sends each command id either to the transport or to the view-changing handlers here, and refuses
 * the guarded ones while the near-end guard holds. The button refresh gathers a `ButtonInputs`
 * snapshot from the coordinator, its opening sequence and the widgets, then applies
 * `ComputeButtonStates`. A camera switch exchanges the views and carries the old camera's position
 * over to the new one. For a stopped or paused source it defers `FinishCameraSwitch` by 500 ms
 * through `switchWait_` and `afterWait_`. `BrowseReset` and `CloseMovies` return the players,
 * views and model to the empty state that the open sequence starts from.
 */
#include "playback/PlaybackCommands.h"

#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackPeers.h"
#include "playback/RecordingListPort.h"
#include "shell/CPanelHost.h"
#include "shell/KestrelChildren.h"
#include "shell/KestrelLayouter.h"
#include "shell/MainLayout.h"
#include "shell/PlayerRig.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinSliderCtrl.h"
#include "skin/SkinArt.h"
#include "skin/UiResources.h"
#include "views/CControllerDlg.h"
#include "views/CMovieDialog.h"
#include "views/CMovieStatic.h"
#include "views/MovieMenuModel.h"

#include <player/DisplayMode.h>

namespace kestrel {

namespace {

// Inclusive range: a command id maps to filter index id minus the first, so 38700 gives 0 and
// 38705 gives 5.
constexpr int kFirstFilterCommand = 38700;
constexpr int kLastFilterCommand = 38705;

// Bottom-button commands are consecutive from `kFirstBottomCommand`, so a button index converts to
// its id by offset.
constexpr int Cmd(int button) {
    return kFirstBottomCommand + button;
}

// The commands the near-end guard refuses (the transport's own check theirs).
bool Guarded(int id) {
    // The id is turned back into a button index. An id whose offset matches none of the listed
    // buttons is not guarded.
    switch (id - kFirstBottomCommand) {
    case BtnStill:
    case BtnJoin:
    case BtnEnlarge:
    case BtnDisplayMode:
    case BtnFlip:
    case BtnMirror:
    case BtnMap:
    case BtnDelete:
    case BtnCsv:
    case BtnCamera:
        return true;
    default:
        return false;
    }
}

} // namespace

PlaybackCommands::PlaybackCommands(PlaybackCoordinator& pc) : pc_(pc) {
    switchWait_.setSingleShot(true);
    switchWait_.setInterval(500);
    QObject::connect(&switchWait_, &QTimer::timeout, [this] {
        // The callback is moved out and the member cleared before it runs. `CameraSwitch`'s
        // pending test then sees no switch in progress, and a callback that queues a new wait is
        // not overwritten by this clearing. An explicit nullptr is needed because a moved-from
        // std::function has no specified state.
        auto next = std::move(afterWait_);
        afterWait_ = nullptr;
        if (next) {
            next();
        }
    });
}

bool PlaybackCommands::OnCommand(int id) {
    Transport& t = pc_.transport();
    // A guarded command refused here still returns true, so no other handler of the main window
    // acts on it.
    if (Guarded(id) && pc_.continuous().NearEndGuard()) {
        return true;
    }
    switch (id) {
    case CmdStop:
        // While a file tool runs, Stop ends the tool instead of rewinding playback.
        if (pc_.peers().toolRunning()) {
            pc_.peers().endTool();
        } else {
            t.ToStart();
        }
        return true;
    case Cmd(BtnPrevious):
        t.Previous();
        return true;
    case CmdPlayPause:
        t.PlayPause();
        return true;
    case CmdSlow:
        t.ChangeSpeed(false);
        return true;
    case CmdFast:
        t.ChangeSpeed(true);
        return true;
    case Cmd(BtnNext):
        t.Next();
        return true;
    case CmdDisplayMode:
        DisplayModeSwitch();
        return true;
    case Cmd(BtnFlip):
    case CmdMenuFlip:
        Flip(0);
        return true;
    case Cmd(BtnMirror):
    case CmdMenuMirror:
        Flip(1);
        return true;
    case CmdCameraSwitch:
        CameraSwitch();
        return true;
    default:
        break;
    }
    // The filter ids are checked only after the switch, since none of its cases fall in that
    // range.
    if (id >= kFirstFilterCommand && id <= kLastFilterCommand) {
        TriggerFilter(id - kFirstFilterCommand);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Button states.

ButtonInputs PlaybackCommands::CurrentButtonInputs() {
    const PlaybackPeers& d = pc_.peers();
    const OpeningSequence& opening = pc_.opening();
    ButtonInputs in;
    in.listCount = pc_.ListCount();
    in.current = pc_.model().currentIndex();
    const int active = pc_.activeCamera();
    in.playState = pc_.PlayState(active);
    // Play state and speed describe the active camera only. `movieOpen` below is true when either
    // camera holds a movie.
    in.speedCode = pc_.ops().GetSpeedCode(pc_.context(active));
    in.movieOpen = player::HoldsMovie(pc_.PlayState(0)) || player::HoldsMovie(pc_.PlayState(1));
    in.glAvailable = d.glAvailable;
    in.joinForm = joinForm_;
    in.mainShown = d.state.shownCamera == 0;
    // A camera counts as valid only when the last check opened its file and its context still
    // holds a movie, so a closed context disables its buttons even with a valid file.
    in.mainValid = opening.fileValid(0) && player::HoldsMovie(pc_.PlayState(0));
    in.rearValid = opening.fileValid(1) && player::HoldsMovie(pc_.PlayState(1));
    in.shownDisplayMode = d.widgets.views[static_cast<size_t>(active)]->displayMode();
    in.smallLayout = d.state.layout == Layout::Small;
    in.sourceKind = pc_.list() != nullptr
                        ? static_cast<playcore::SourceKind>(pc_.list()->SourceKind())
                        : playcore::SourceKind::None;
    in.csvAvailable = csvAvailable_;
    return in;
}

void PlaybackCommands::RefreshButtons() {
    const PlaybackPeers& d = pc_.peers();
    const KestrelChildren& c = d.widgets;
    // Without widgets or a list, or while a tool runs, the buttons keep whatever state they had.
    if (!c.created() || pc_.list() == nullptr || d.toolRunning()) {
        return;
    }
    for (CSkinButton* b : c.captionButtons) {
        b->setEnabled(true);
    }
    const ButtonInputs in = CurrentButtonInputs();
    const std::array<bool, kButtonCount> on = ComputeButtonStates(in);
    for (int i = 0; i < kButtonCount; ++i) {
        c.bottomButtons[static_cast<size_t>(i)]->setEnabled(on[static_cast<size_t>(i)]);
    }
    // The pad is enabled for the shown view's mode only when the list has recordings and a movie
    // is open; otherwise `ModeNone` disables it.
    c.controller->EnableForDisplayMode(in.listCount > 0 && in.movieOpen ? in.shownDisplayMode
                                                                        : player::ModeNone);
    c.info->setEnabled(true);
    pc_.list()->SetEnabled(true);
}

void PlaybackCommands::SetJoinForm(int sourceKind) {
    const PlaybackPeers& d = pc_.peers();
    const auto kind = static_cast<playcore::SourceKind>(sourceKind);
    // The join form is used with no source, a removable source or full screen; any other source
    // gets the convert form and text 170.
    const bool join = kind == playcore::SourceKind::None ||
                      kind == playcore::SourceKind::Removable || d.state.fullScreen;
    joinForm_ = join;
    CSkinButton* b = d.widgets.bottomButtons[BtnJoin];
    b->SetImages(join ? BmpJoin : BmpConvert);
    b->SetTexts(d.ui.Text(join ? 1 : 170));
    b->update();
    // `joinForm_` is one of the refresh inputs, so the buttons are recomputed after it changes.
    RefreshButtons();
}

// ---------------------------------------------------------------------------
// Views.

void PlaybackCommands::StopViewMotion() {
    for (CMovieStatic* view : pc_.peers().widgets.views) {
        view->ResetDrag();
        view->inertia().Stop();
    }
}

void PlaybackCommands::MarkViewsHolding() {
    const KestrelChildren& c = pc_.peers().widgets;
    const bool holds[2] = {player::HoldsMovie(pc_.PlayState(0)),
                           player::HoldsMovie(pc_.PlayState(1))};
    for (int camera = 0; camera < 2; ++camera) {
        c.views[static_cast<size_t>(camera)]->SetHoldsMovie(holds[camera], holds[1 - camera]);
    }
}

void PlaybackCommands::CloseMovies() {
    pc_.positionFeed().Stop();
    pc_.model().ReleaseTrack();
    // Contexts that were never initialized are skipped. Each initialized context lets go of the
    // sensor track before it closes.
    for (int camera = 0; camera < 2; ++camera) {
        player::PlayerContext& ctx = pc_.context(camera);
        if (pc_.ops().IsInitialized(ctx)) {
            pc_.ops().ReleaseSensorTrack(ctx);
            pc_.ops().Close(ctx);
        }
    }
    pc_.opening().MoviesClosed();
    pc_.positionFeed().ForgetSeek();
    pc_.continuous().ReleaseEndLatch();
    pc_.positionFeed().ReleaseGuard();
    MarkViewsHolding();
}

void PlaybackCommands::SetEnlarge(bool on) {
    const PlaybackPeers& d = pc_.peers();
    for (CMovieStatic* view : d.widgets.views) {
        view->SetEnlarge(on);
        // Leaving the enlarge state returns each view to 1x, so no zoom stays
        // in the picture or in the view state a closing recording keeps.
        if (!on && d.players.moment(view->camera()).zoom.load() != 1.0f) {
            view->ApplyZoom(1.0f, ZoomResetCentre(view->size()), d.state.fullScreen);
        }
    }
    // The pad's navigation buttons have nothing to do while clicks zoom.
    d.widgets.controller->SetButtonsVisible(!on);
}

void PlaybackCommands::ExchangeViews(int camera) {
    const PlaybackPeers& d = pc_.peers();
    const KestrelChildren& c = d.widgets;
    WindowState& w = d.state;
    // Exchanging to the camera already shown is a no-op, so the parent and geometry changes below
    // run only on a real switch.
    if (w.shownCamera == camera) {
        return;
    }
    const int old = w.shownCamera;
    CMovieStatic* shown = c.views[static_cast<size_t>(camera)];
    CMovieStatic* parked = c.views[static_cast<size_t>(old)];
    shown->hide();
    w.shownCamera = camera;
    // The outgoing view moves into the separate movie window at a fixed 640x360 placed 20 pixels
    // down. The layout then places the incoming view, and the pad is pointed at the new camera.
    parked->setParent(c.movieWindow.get());
    parked->setGeometry(0, 20, 640, 360);
    parked->show();
    d.actions.ApplyLayout();
    c.controller->SetCamera(&d.players.cameraPort(camera), &d.players.moment(camera));
    if (player::HoldsMovie(pc_.PlayState(camera))) {
        pc_.ops().ReapplyZoomPan(pc_.context(camera));
    }
    shown->show();
    d.layouter.RefreshMapWindow();
    // The movie window's title names the camera it now holds: text 165 when camera 1 left the main
    // window, otherwise 164.
    c.movieWindow->setWindowTitle(d.ui.Text(old == 1 ? 165 : 164));
    pc_.positionFeed().ForgetSeek();
}

void PlaybackCommands::CameraSwitch() {
    // Only one switch at a time: a second request is ignored while a deferred finish is queued or
    // its timer runs.
    if (afterWait_ || switchWait_.isActive()) {
        return; // the previous switch still waits for its picture
    }
    const PlaybackPeers& d = pc_.peers();
    const player::PlayerOps& ops = pc_.ops();
    const int old = d.state.shownCamera;
    const player::PlayState state = pc_.PlayState(old);
    player::PlayerContext& oldCtx = pc_.context(old);
    // The old camera's position is read before anything changes, and is 0 when it holds no movie.
    // A switch is refused when the other camera's file did not open or its context holds nothing.
    const std::int64_t position = player::HoldsMovie(state) ? ops.GetPosition(oldCtx) : 0;
    const int next = 1 - old;
    if (!pc_.opening().fileValid(next) || !player::HoldsMovie(pc_.PlayState(next))) {
        return;
    }
    player::PlayerContext& newCtx = pc_.context(next);
    const int margin = EndMargin(pc_.ops().GetFramePeriod(oldCtx), pc_.ops().GetSpeedCode(oldCtx));
    // The target is clamped at 0. For example, if `CameraSwitchTarget` returns -3 for a short new
    // recording, the new camera seeks to frame 0.
    const std::int64_t target =
        std::max<std::int64_t>(0, CameraSwitchTarget(position, ops.GetFrameCount(newCtx), margin));

    const bool newPlaying = pc_.PlayState(next) == player::PlayState::Playing;
    // An already playing new camera is paused around the view exchange and resumed after it.
    if (newPlaying) {
        ops.Pause(newCtx);
    }
    ExchangeViews(next);
    if (newPlaying) {
        ops.Play(newCtx);
    }
    // The graph lines the recordings' timelines up for the camera shown.
    const std::int64_t mainFrames = ops.GetFrameCountAlias(pc_.context(0));
    const std::int64_t rearFrames = ops.GetFrameCountAlias(pc_.context(1));
    pc_.model().SelectCamera(next, mainFrames, rearFrames);

    // The branch follows the old camera's state. A stopped or paused source seeks the new camera
    // and waits 500 ms for its first picture before finishing. A playing source frame-seeks and
    // finishes at once, as do other states.
    switch (state) {
    case player::PlayState::Stopped:
        ops.Play(newCtx);
        ops.Stop(newCtx);
        ops.SeekToFrame(newCtx, 0);
        pc_.positionFeed().PositionUpdate(0);
        afterWait_ = [this, old] { FinishCameraSwitch(old); };
        switchWait_.start();
        return;
    case player::PlayState::Playing:
        ops.Play(newCtx);
        pc_.transport().FrameSeek(next, target);
        break;
    case player::PlayState::Paused:
        ops.Play(newCtx);
        ops.Pause(newCtx);
        ops.SeekToFrame(newCtx, target);
        pc_.positionFeed().PositionUpdate(target);
        afterWait_ = [this, old] { FinishCameraSwitch(old); };
        switchWait_.start();
        return;
    default:
        break;
    }
    FinishCameraSwitch(old);
}

void PlaybackCommands::FinishCameraSwitch(int oldCamera) {
    // The old camera is paused if still playing, so the parked view does not keep running. The
    // pad, buttons and volume then follow the newly active camera.
    if (pc_.PlayState(oldCamera) == player::PlayState::Playing) {
        pc_.ops().Pause(pc_.context(oldCamera));
    }
    pc_.peers().widgets.controller->EnableForDisplayMode(
        pc_.peers().widgets.views[static_cast<size_t>(pc_.activeCamera())]->displayMode());
    RefreshButtons();
    pc_.transport().ApplyVolume(pc_.model().volume(), false);
}

void PlaybackCommands::DisplayModeSwitch() {
    const PlaybackPeers& d = pc_.peers();
    const KestrelChildren& c = d.widgets;
    // Only the main camera's view cycles modes. `glAvailable` is passed so the next mode depends
    // on whether GL is available.
    const int mode = NextDisplayMode(c.controller->displayMode(), d.glAvailable);
    c.views[0]->SetPreferredDisplayMode(mode);
    // Repaints are suppressed between the mode change and the layout, then re-enabled at the end.
    d.window.setUpdatesEnabled(false);
    // The view gives its context the mode and the aspect and draws a still
    // picture again; the layout then places it (the panorama is wider).
    c.views[0]->SetDisplayMode(mode);
    d.actions.ApplyLayout();
    const bool holds = player::HoldsMovie(pc_.PlayState(0));
    // Keep-aspect is re-sent to the context only when it holds a movie.
    if (holds && d.state.keepAspect) {
        pc_.ops().SetKeepAspect(pc_.context(0), 1);
    }
    RefreshButtons();
    d.layouter.RefreshMapWindow();
    c.controller->EnableForDisplayMode(mode);
    d.window.setUpdatesEnabled(true);
}

void PlaybackCommands::Flip(int camera) {
    const KestrelChildren& c = pc_.peers().widgets;
    CMovieStatic* view = c.views[static_cast<size_t>(camera)];
    player::PlayerContext& ctx = pc_.context(camera);
    int flipped = 0;
    if (player::HoldsMovie(pc_.PlayState(camera))) {
        flipped = pc_.ops().ToggleFlip(ctx);
        pc_.ops().Repaint(ctx);
    }
    // With no movie held, `flipped` stays 0, so the recorded state is cleared rather than kept.
    flipped_[static_cast<size_t>(camera)] = flipped != 0;
    view->update();
}

void PlaybackCommands::TriggerFilter(int index) {
    RecordingListPort* list = pc_.list();
    if (list == nullptr) {
        return;
    }
    list->ToggleTriggerFilter(index);
    // A filter that leaves the list empty resets browsing, closing both movies.
    if (list->Count() == 0) {
        BrowseReset();
    }
    RefreshButtons();
}

void PlaybackCommands::BrowseReset() {
    // The pending open timers are cancelled first, so no check or commit of the old source runs
    // during or after the reset.
    pc_.opening().Cancel();
    pc_.transport().StopPlayback();
    SetEnlarge(false);
    csvAvailable_ = false;
    pc_.transport().ResetToNormalSpeed();
    CloseMovies();
    // The main camera is made the shown one again, so the next open starts from camera 0 in the
    // main window.
    if (pc_.peers().state.shownCamera != 0) {
        ExchangeViews(0);
    }
    pc_.model().SetCurrentIndex(-1);
    pc_.continuous().ResetContinuation();
    pc_.transport().SetPlayButton(false);
    pc_.positionFeed().ShowPosition(0);
    pc_.model().Clear();
}

void PlaybackCommands::BrowseLoaded(int kind) {
    SetJoinForm(kind);
    pc_.peers().layouter.RefreshMapWindow();
    // The CSV export is offered only for a removable source that has at least one recording.
    csvAvailable_ =
        kind == static_cast<int>(playcore::SourceKind::Removable) && pc_.ListCount() > 0;
    RefreshButtons();
}

} // namespace kestrel
