// The sensor displays as a view of the playback model: the acceleration
// graph and the information panel, told of the open's steps (reset,
// release, commit), every position update and the channels drawn, and
// reading the committed recording, its classified samples and the drawn
// channels from the model and the camera shown from the main window's
// state. They keep none of these. Everything runs on the
// user-interface thread.
#pragma once

#include "playback/PlaybackFacts.h"
#include "shell/MainLayout.h"

#include <cstdint>

namespace kestrel {

class CGSensorDlg;
class CInfoDlg;
class PlaybackModel;
struct WindowState;

class SensorDisplays {
public:
    SensorDisplays(CGSensorDlg& graph, CInfoDlg& info, const PlaybackModel& model,
                   const WindowState& window);

    // The model's commit: hands the recording to the graph (track and its
    // classified samples, step values, marker switch by its file name,
    // camera and time factor, cursor at 0) and the panel (date, icon code,
    // frame period, length).
    void OnCommitted();

    // The model releases the track: the graph lets go of the samples.
    void OnTrackReleased();

    // An open request's display resets: the cursor at frame 0, the graph's
    // surface painted again, the panel cleared.
    void ResetForOpen(bool positionDisplay, bool graph, bool panel);

    // One position update.
    void ShowPosition(const PlaybackPosition& position);

    // The camera shown changed (camera switch): the graph's time factor
    // follows it (GetFrameCountAlias of both contexts).
    void SelectCamera(int camera, int64_t mainFrames, int64_t rearFrames);

    // The playback-speed label (speed code of the active context).
    void SetSpeedCode(int speedCode);
    // Playback stopped or a new list: the panel shows no values.
    void ClearPanel();
    // The main window's screen mode: small → panel layout 0, medium → 1,
    // large → the status strip.
    void SetScreenMode(Layout layout, bool fullScreen);

    // The model's drawn channels changed: the graph is painted again and the
    // panel's curve toggles follow.
    void OnChannelFlagsChanged();

    CGSensorDlg& graph() { return graph_; }
    CInfoDlg& info() { return info_; }

private:
    CGSensorDlg& graph_;
    CInfoDlg& info_;
    const PlaybackModel& model_;
    const WindowState& window_;
};

} // namespace kestrel
