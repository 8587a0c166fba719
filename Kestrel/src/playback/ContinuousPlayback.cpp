/*
 * Decides what happens when a movie ends, when a folder is chosen and when the source disappears,
 * and keeps the flags that the opening sequence and the buttons read. A movie end on the active
 * camera calls NextRecordingStep with endActionRunning_ raised. That step opens the next row,
 * pauses before a following folder, or reopens the current recording stopped when no folder
 * follows. When it reaches the end of the list it sets endOfFolder_. OnMovieEnd then tries
 * MoveToNextFolder, and a successful selection comes back as OnFolderSelected, which loads folders
 * until one has rows. OnSourceGone tears everything down, and NearEndGuard latches once the
 * playing movie is near its end.
 */
#include "playback/ContinuousPlayback.h"

#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackPeers.h"
#include "playback/PlaybackRules.h"
#include "playback/PositionFeed.h"
#include "playback/RecordingListPort.h"
#include "playback/Transport.h"
#include "shell/CContainerDialog.h"
#include "shell/KestrelChildren.h"
#include "shell/KestrelLayouter.h"
#include "shell/PlayerRig.h"
#include "views/CMovieStatic.h"

#include <QApplication>
#include <QCoreApplication>

#include <filesystem>

namespace kestrel {

ContinuousPlayback::ContinuousPlayback(PlaybackCoordinator& pc, Transport& transport,
                                       PositionFeed& feed)
    : pc_(pc), transport_(transport), feed_(feed) {}

// The model's index is set before the row is selected, so the current recording already matches
// when the selection is reported. Any widget holding the mouse grab lets go first. Request then
// resets the position, resets the graph as the caller asks and keeps the panel.
void ContinuousPlayback::OpenAt(int index, bool resetGraph) {
    pc_.model().SetCurrentIndex(index);
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    pc_.list()->SelectRow(index);
    feed_.ShowPosition(0);
    pc_.opening().Request(true, resetGraph, false);
}

// A recording the user picks plays as soon as it is open, and every continuation flag is cleared,
// including a stop at the end.
void ContinuousPlayback::OnUserPick() {
    autoPlay_ = true;
    continuing_ = false;
    pausedAtEnd_ = false;
    endOfFolder_ = false;
}

void ContinuousPlayback::ResetContinuation() {
    autoPlay_ = false;
    continuing_ = false;
    endOfFolder_ = false;
    pausedAtEnd_ = false;
}

// Read-and-clear. OnViewReady and OnOpenDone both take it, so the second read sees true only if
// PlayWhenOpen set it again in between.
bool ContinuousPlayback::TakeAutoPlay() {
    const bool play = autoPlay_;
    autoPlay_ = false;
    return play;
}

// While playback moves on by itself, autoPlay_ stays set, so the recording the continuation opens
// next still plays.
void ContinuousPlayback::OnOpenFailed() {
    if (!continuing_) {
        autoPlay_ = false;
    }
}

void ContinuousPlayback::OnOpenTimedOut() {
    endOfFolder_ = false;
    endLatch_ = false;
}

// Shared by the next button and the movie end. Example: with 5 rows and current index 3, row 4
// opens and the early return leaves endOfFolder_ as it was. At index 4 one of the two branches
// below runs, and endOfFolder_ is then set.
void ContinuousPlayback::NextRecordingStep() {
    pc_.commands().StopViewMotion();
    RecordingListPort* list = pc_.list();
    if (list == nullptr) {
        return;
    }
    if (pc_.model().currentIndex() + 1 < list->Count()) {
        pausedAtEnd_ = false;
        OpenAt(pc_.model().currentIndex() + 1, true);
        return;
    }
    // Outside an end action (the next button), the active player is also stopped. Inside one,
    // OnMovieEnd goes on to MoveToNextFolder after this step.
    if (list->HasNextFolder()) {
        pc_.ops().Pause(pc_.active());
        transport_.ApplyVolume(pc_.model().volume(), false);
        transport_.UpdateSpeedLabel();
        if (!endActionRunning_) {
            pc_.ops().Stop(pc_.active());
        }
    } else {
        // The end of the last folder: back to the start of this recording, stopped.
        transport_.ResetToNormalSpeed();
        // pausedAtEnd_ makes OnMovieEnd ignore further end reports until OnUserPlay or OnUserPick.
        // The reopen resets the position and keeps the graph.
        pausedAtEnd_ = true;
        autoPlay_ = false;
        continuing_ = false;
        pc_.opening().Request(true, false, false);
        pc_.ops().Stop(pc_.active());
        transport_.SetPlayButton(false);
    }
    endOfFolder_ = true;
}

void ContinuousPlayback::OnMovieEnd(int camera) {
    // End reports are dropped after a stop at the end, before the open has made the movie
    // playable, for a camera other than the active one, or when there is no list.
    if (pausedAtEnd_ || !pc_.opening().movieLoaded() || camera != pc_.activeCamera() ||
        pc_.list() == nullptr) {
        return;
    }
    // While this flag is raised, Request skips RefreshButtons and NextRecordingStep skips the
    // stop.
    endActionRunning_ = true;
    autoPlay_ = true; // continuous playback: the next recording plays when opened
    continuing_ = true;
    NextRecordingStep();
    endActionRunning_ = false;
    if (endOfFolder_) {
        MoveToNextFolder();
    }
}

// On success, the selection is reported later and OnFolderSelected carries on with endOfFolder_
// still set. On failure the continuation ends: enlarging is turned off, full screen is left or the
// layout reapplied, and the buttons are refreshed.
void ContinuousPlayback::MoveToNextFolder() {
    if (pc_.list() != nullptr && pc_.list()->SelectNextFolder()) {
        return; // UM_FOLDER_SELECTED continues there
    }
    endOfFolder_ = false;
    autoPlay_ = false;
    continuing_ = false;
    pc_.commands().SetEnlarge(false);
    if (pc_.peers().state.fullScreen) {
        pc_.peers().actions.LeaveFullScreen();
    } else {
        pc_.peers().actions.ApplyLayout();
    }
    pc_.RefreshButtons();
}

void ContinuousPlayback::OnFolderSelected() {
    RecordingListPort* list = pc_.list();
    if (list == nullptr) {
        return;
    }
    // movingOn separates a folder reached by continuous playback from one the user chose. Only the
    // user's choice resets the speed and drops the play-on-open wish.
    const bool movingOn = endOfFolder_;
    transport_.StopPlayback();
    if (!movingOn) {
        transport_.ResetToNormalSpeed();
        autoPlay_ = false;
        continuing_ = false;
    }
    // The pending open is cancelled before the movies close and the model clears, so none of its
    // timers acts on the emptied model.
    pc_.opening().Cancel();
    pc_.commands().CloseMovies();
    pc_.model().Clear();
    pc_.model().SetCurrentIndex(-1);
    int count = list->LoadSelectedFolder();
    transport_.SetPlayButton(false);
    pc_.RefreshButtons();
    // Example: while moving on, if the chosen folder lists 0 recordings and the next two hold 0
    // and 3, the loop loads both and stops with count 3. It also stops when LoadNextFolder finds
    // no further folder.
    if (count == 0 && movingOn) {
        while (count == 0 && list->LoadNextFolder(&count)) {
        }
    }
    if (count > 0) {
        endOfFolder_ = false;
        // autoPlay_, left set while moving on, lets the first row start playing when its open
        // completes.
        list->SelectFirstRow();
        return;
    }
    // No remaining folder had recordings, so the continuation ends as in MoveToNextFolder's
    // failure path, except that full screen is not left.
    if (movingOn) {
        endOfFolder_ = false;
        autoPlay_ = false;
        pc_.commands().SetEnlarge(false);
        pc_.peers().actions.ApplyLayout();
        pc_.RefreshButtons();
    }
}

// The pending open is cancelled before the movies close, so no timer or completion reaches a
// closed player. Then the shown camera goes back to 0, and both cameras' zoom is reset in the
// player moment and in the view.
void ContinuousPlayback::OnSourceGone() {
    const PlaybackPeers& d = pc_.peers();
    pc_.opening().Cancel();
    transport_.StopPlayback();
    transport_.ResetToNormalSpeed();
    pc_.commands().CloseMovies();
    if (d.state.shownCamera != 0) {
        pc_.commands().ExchangeViews(0);
    }
    pc_.model().SetCurrentIndex(-1);
    ResetContinuation();
    pc_.commands().SetCsvAvailable(false);
    if (pc_.list() != nullptr) {
        pc_.list()->Clear();
    }
    if (d.widgets.mapWindow != nullptr) {
        d.widgets.mapWindow->hide();
    }
    transport_.SetPlayButton(false);
    for (int camera = 0; camera < 2; ++camera) {
        d.players.moment(camera).zoom = 0.0f;
        d.widgets.views[static_cast<size_t>(camera)]->SetZoomFactor(1.0f);
    }
    if (d.state.fullScreen) {
        d.actions.LeaveFullScreen();
    }
    pc_.model().SetFrameCount(0);
    feed_.ShowPosition(0);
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

bool ContinuousPlayback::NearEndGuard() {
    // Once latched, the guard answers true without any checks until ReleaseEndLatch or
    // OnOpenTimedOut. Unlatched, it answers false with no loaded movie, when the player is at
    // rest, or with a frame count of 0.
    if (endLatch_) {
        return true;
    }
    if (!pc_.opening().movieLoaded()) {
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
    if (!WithinEndMargin(position, frames, pc_.ops().GetFramePeriod(active),
                         pc_.ops().GetSpeedCode(active))) {
        return false;
    }
    // The first time the position is within the end margin the guard latches, so later calls skip
    // the player queries. Any open popup is closed as well.
    LatchEndGuard();
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    return true;
}

} // namespace kestrel
