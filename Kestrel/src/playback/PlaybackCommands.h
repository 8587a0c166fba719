// The main window's commands that change what is shown rather than the
// position (camera switch, display-mode cycle, flip and mirror, trigger
// filters), the near-end guard in front of the commands it covers, the
// button-state refresh with the play and join button forms and the CSV
// offer, and the view bookkeeping the open sequence shares (exchanging the
// views, closing both movies, the enlarge state).
#pragma once

#include "playback/PlaybackRules.h"

#include <QTimer>

#include <array>
#include <cstddef>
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
    // True for the join form of the join button, false for its upload
    // conversion form (a single file, full screen).
    bool joinForm() const { return joinForm_; }
    // Whether the CSV export is offered: the source is a card with
    // recordings. Whoever learns that it has none left says so.
    bool csvAvailable() const { return csvAvailable_; }
    void SetCsvAvailable(bool on) { csvAvailable_ = on; }
    // The result of the camera's last ToggleFlip (main: turned by 180
    // degrees, rear: mirrored), which the context menu's check marks show.
    bool flipped(int camera) const { return flipped_[static_cast<std::size_t>(camera)]; }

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
    bool joinForm_ = true;
    bool csvAvailable_ = false;
    std::array<bool, 2> flipped_{};
};

} // namespace kestrel
