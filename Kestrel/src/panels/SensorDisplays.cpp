/*
 * Keeps the graph and the information panel in step with the playback model. Each method reads
 * what it needs from the model or the window state at call time, then passes it to the two
 * displays. The constructor already applies the model's channel flags.
 */
#include "panels/SensorDisplays.h"

#include "panels/CGSensorDlg.h"
#include "panels/CInfoDlg.h"
#include "playback/PlaybackModel.h"
#include "shell/KestrelLayouter.h"

#include <algorithm>
#include <climits>

namespace kestrel {

namespace {

// Clamps a 64-bit frame into int32 range. 5,000,000,000 becomes INT32_MAX.
int32_t ToFrame(int64_t f) {
    return static_cast<int32_t>(std::clamp<int64_t>(f, INT32_MIN, INT32_MAX));
}

} // namespace

SensorDisplays::SensorDisplays(CGSensorDlg& graph, CInfoDlg& info, const PlaybackModel& model,
                               const WindowState& window)
    : graph_(graph), info_(info), model_(model), window_(window) {
    // The graph and the toggles start out matching the model's channels.
    OnChannelFlagsChanged();
}

void SensorDisplays::OnCommitted() {
    const PlaybackCommit& c = model_.recording();
    const int64_t frameCount = model_.frameCount();
    // Step values are applied only for a committed recording. The track, camera and cursor are set
    // either way.
    if (c.committed) {
        graph_.ApplyCommit(c.sensor);
    }
    graph_.SetTrack(c.track, &model_.classified());
    graph_.SelectCamera(window_.shownCamera, c.mainFrames, c.rearFrames);
    graph_.SetPosition(0, frameCount);

    // Without a recording, the panel gets icon code 0 and a default-constructed start time.
    info_.SetIconCode(c.recording ? c.recording->resolutionCode : 0);
    info_.SetStartTime(c.recording ? c.recording->startTime : playcore::CalendarTime(), true);
    info_.SetFramePeriod(c.framePeriodMs);
    info_.SetLength(frameCount);
}

void SensorDisplays::OnTrackReleased() {
    graph_.SetTrack(nullptr, nullptr);
}

void SensorDisplays::ResetForOpen(bool positionDisplay, bool graph, bool panel) {
    if (positionDisplay) {
        graph_.SetPosition(0, graph_.frameCount());
        info_.SetFrame(0, false);
    }
    if (graph) {
        graph_.Invalidate();
    }
    if (panel) {
        info_.Clear();
    }
}

void SensorDisplays::ShowPosition(const PlaybackPosition& pos) {
    // Starts from the values shown now, so fields not set below keep their last value. With an
    // unusable fix the speed stays as it was.
    CInfoDlg::Values v = info_.values();
    if (pos.accel != nullptr) {
        v.g = pos.accel->v;
        v.status = pos.accel->status;
        if (pos.gps != nullptr) {
            // -1 is the speed of a parking recording.
            if (pos.parking) {
                v.speed = -1.0;
            } else if (playcore::IsUsableFix(*pos.gps)) {
                v.speed = pos.gps->speed;
            }
            v.gpsValid = playcore::IsUsableFix(*pos.gps);
        }
    } else {
        // No sample at this frame: all three values become -5 and GPS is marked invalid.
        v.g = {-5.0, -5.0, -5.0};
        v.gpsValid = false;
    }
    info_.SetValues(v);
    graph_.SetPosition(pos.frame, pos.frameCount);
    // The frame is passed clamped to int32, together with whether the screen is not full.
    info_.SetFrame(ToFrame(pos.frame), !pos.fullScreen);
}

void SensorDisplays::SelectCamera(int camera, int64_t mainFrames, int64_t rearFrames) {
    graph_.SelectCamera(camera, mainFrames, rearFrames);
}

void SensorDisplays::SetSpeedCode(int speedCode) {
    info_.SetSpeedCode(speedCode);
}

void SensorDisplays::ClearPanel() {
    info_.Clear();
}

void SensorDisplays::SetScreenMode(Layout layout, bool fullScreen) {
    info_.SetLayout(layout, fullScreen);
}

void SensorDisplays::OnChannelFlagsChanged() {
    const playcore::EventChannelFlags& flags = model_.channelFlags();
    graph_.SetChannelFlags(flags);
    // Only the first kToggleCount curves have a toggle.
    for (int curve = 0; curve < CInfoDlg::kToggleCount; ++curve) {
        info_.SetToggle(curve, flags.drawn(curve));
    }
}

} // namespace kestrel
