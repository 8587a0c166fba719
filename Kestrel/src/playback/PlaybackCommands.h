// The main window's commands that change what is shown rather than the
// position (camera switch, display-mode cycle, flip and mirror, trigger
// filters), the near-end guard in front of the commands it covers, the
// button-state refresh with the play and join button forms, and the view
// bookkeeping the open sequence shares (exchanging the views, closing both
// movies, the enlarge state).
#pragma once

#include "playback/PlaybackRules.h"

#include <QTimer>

#include <cstdint>
#include <functional>

namespace kestrel {

class PlaybackCoordinator;

class PlaybackCommands {
public:
    explicit PlaybackCommands(PlaybackCoordinator& pc);

    // True when the command was carried out or refused here; false leaves it
    // to the main window's other handlers.
    bool OnCommand(int commandId);

    void RefreshButtons();
    // The inputs of the refresh as the window stands now.
    ButtonInputs CurrentButtonInputs();
    void SetJoinForm(int sourceKind);

    void CameraSwitch();
    void DisplayModeSwitch();
    // Flip of the main camera (0) or mirror of the rear camera (1).
    void Flip(int camera);
    void TriggerFilter(int index);
    // The browse command's first step: stop, reset and empty the file manager
    // so that a cancelled dialog leaves no source open.
    void BrowseReset();
    // The browse command after a source of `kind` was loaded.
    void BrowseLoaded(int kind);

    // Makes `camera` the one shown (and active): the views change parents.
    void ExchangeViews(int camera);
    // Closes both movies and shows the views empty.
    void CloseMovies();
    // Tells each view whether its camera holds a movie.
    void MarkViewsHolding();
    void SetEnlarge(bool on);
    // Stops both views' zoom and drag (click timers, drag record, inertia).
    void StopViewMotion();

private:
    void FinishCameraSwitch(int oldCamera);

    PlaybackCoordinator& pc_;
    QTimer switchWait_; // the 500 ms the new camera gets for its first picture
    std::function<void()> afterWait_;
};

} // namespace kestrel
