/*
 * Routes the main window's messages, commands, row picks and view reports to the opening sequence,
 * position feed, continuous playback, transport and commands parts. It also answers their shared
 * questions: the active camera, its context and operations, its play state and the list's size.
 * Each entry point checks the shut-down flag first, so nothing reaches a part once ShutDown has
 * set it.
 */
#include "playback/PlaybackCoordinator.h"

#include "playback/RecordingListPort.h"
#include "shell/KestrelChildren.h"
#include "shell/KestrelLayouter.h"
#include "shell/PlayerRig.h"
#include "skin/CSkinButton.h"

#include <algorithm>
#include <utility>

namespace kestrel {

PlaybackCoordinator::PlaybackCoordinator(PlaybackPeers peers)
    : peers_(std::move(peers)), opening_(*this), feed_(*this, continuous_),
      continuous_(*this, transport_, feed_), transport_(*this, feed_, continuous_),
      commands_(*this) {}

PlaybackCoordinator::~PlaybackCoordinator() {
    // Joins the opening threads even when ShutDown was never called, so none is still running
    // while the members are destroyed.
    opening_.JoinThreads();
}

int PlaybackCoordinator::activeCamera() const {
    return peers_.state.shownCamera;
}

player::PlayerContext& PlaybackCoordinator::context(int camera) {
    return peers_.players.context(camera);
}

const player::PlayerOps& PlaybackCoordinator::ops() const {
    return peers_.players.ops();
}

player::PlayState PlaybackCoordinator::PlayState(int camera) {
    return ops().GetPlayState(context(camera));
}

int PlaybackCoordinator::ListCount() const {
    return list_ != nullptr ? list_->Count() : 0;
}

void PlaybackCoordinator::DisableAllButtons() {
    for (CSkinButton* b : peers_.widgets.bottomButtons) {
        if (b != nullptr) {
            b->setEnabled(false);
        }
    }
}

void PlaybackCoordinator::OnRowSelected(int index, bool user) {
    // Ignored after shut-down, without a list, for a row outside 0 .. ListCount() - 1 (every row
    // when the list is empty), or while the file tool runs.
    if (shutDown_ || list_ == nullptr || !IndexValid(index) || peers_.toolRunning()) {
        return;
    }
    // The model announces the row only when it differs, but the open is requested either way, so
    // picking the current row opens it again.
    model_.SetCurrentIndex(index);
    if (user) {
        // A recording the user picks plays as soon as it is open.
        continuous_.OnUserPick();
    }
    opening_.Request(true, true, false);
}

bool PlaybackCoordinator::OnMessage(const AppMessage& m) {
    if (shutDown_) {
        return false;
    }
    switch (m.id()) {
    case UM_OPEN_DONE:
        opening_.OnOpenDone(static_cast<std::uint64_t>(m.wParam()), static_cast<int>(m.lParam()));
        return true;
    case UM_STEP_FRAME:
        transport_.StepTo(m.lParam());
        return true;
    case UM_STEP_END:
        continuous_.OnMovieEnd(activeCamera());
        return true;
    case UM_SLIDER_PRESS:
        transport_.SliderPress(static_cast<int>(m.wParam()), static_cast<int>(m.lParam()));
        return true;
    case UM_SLIDER_MOVE:
        transport_.SliderMove(static_cast<int>(m.wParam()), static_cast<int>(m.lParam()));
        return true;
    case UM_SLIDER_RELEASE:
        transport_.SliderRelease(static_cast<int>(m.wParam()), static_cast<int>(m.lParam()));
        return true;
    case UM_GRAPH_CLICK:
        // False means no event qualified from the last frame fed; searching again from one past
        // the active context's frame count gives the wrap-around.
        if (!transport_.EventJump(true, feed_.lastFrame())) {
            transport_.EventJump(true, ops().GetFrameCount(active()) + 1);
        }
        return true;
    case UM_GRAPH_RCLICK:
        if (!transport_.EventJump(false, feed_.lastFrame())) {
            // Likewise, the second search from -1 wraps around from the other end.
            transport_.EventJump(false, -1);
        }
        return true;
    case UM_FOLDER_SELECTED:
        continuous_.OnFolderSelected();
        return true;
    case UM_SOURCE_GONE:
        continuous_.OnSourceGone();
        return true;
    case UM_LIST_CLICK:
        // A nonzero wParam marks a pick by the user; lParam carries the row.
        OnRowSelected(static_cast<int>(m.lParam()), m.wParam() != 0);
        return true;
    default:
        return false;
    }
}

bool PlaybackCoordinator::OnCommand(int commandId) {
    if (shutDown_) {
        return false;
    }
    return commands_.OnCommand(commandId);
}

void PlaybackCoordinator::ShutDown() {
    if (shutDown_) {
        return;
    }
    commands_.StopViewMotion();
    opening_.Cancel();
    transport_.StopPlayback();
    feed_.Stop();
    // Set after the parts are stopped but before the join, so a message or command arriving while
    // the threads finish is refused.
    shutDown_ = true;
    opening_.JoinThreads();
    // Both contexts are checked whichever is shown, and only an initialized one has its sensor
    // track released.
    for (int camera = 0; camera < 2; ++camera) {
        player::PlayerContext& ctx = context(camera);
        if (ops().IsInitialized(ctx)) {
            ops().ReleaseSensorTrack(ctx);
        }
    }
    opening_.MovieReleased();
}

} // namespace kestrel
