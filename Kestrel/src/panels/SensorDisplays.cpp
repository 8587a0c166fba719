#include "panels/SensorDisplays.h"

#include "panels/CGSensorDlg.h"
#include "panels/CInfoDlg.h"

#include <playcore/EventClassifier.h>
#include <playcore/SensorTrack.h>

#include <algorithm>
#include <climits>

namespace kestrel {

namespace {

int32_t ToFrame(int64_t f) {
    return static_cast<int32_t>(std::clamp<int64_t>(f, INT32_MIN, INT32_MAX));
}

} // namespace

SensorDisplays::SensorDisplays(CGSensorDlg& graph, CInfoDlg& info) : graph_(graph), info_(info) {
    graph_.SetChannelFlags(flags_);
}

void SensorDisplays::CommitRecording(const PlaybackCommit& c, int64_t frameCount) {
    track_ = c.track;
    // The one classification of the recording's samples.
    const bool markerSwitch = playcore::MarkerSwitchForName(
        c.recording ? playcore::DescriptorName(*c.recording) : std::string());
    classified_ = track_ != nullptr ? playcore::ClassifiedTrack(*track_, markerSwitch)
                                    : playcore::ClassifiedTrack();
    classified_.UseUpFlags(flags_);
    if (c.committed) {
        graph_.ApplyCommit(c.sensor);
    }
    graph_.SetTrack(track_, &classified_);
    graph_.SelectCamera(c.shownCamera, c.mainFrames, c.rearFrames);
    graph_.SetPosition(0, frameCount);

    info_.SetIconCode(c.recording ? c.recording->resolutionCode : 0);
    info_.SetStartTime(c.recording ? c.recording->startTime : playcore::CalendarTime(), true);
    info_.SetFramePeriod(c.framePeriodMs);
    info_.SetLength(frameCount);
    RebuildEvents();
}

void SensorDisplays::ReleaseTrack() {
    track_ = nullptr;
    graph_.SetTrack(nullptr, nullptr);
    classified_ = playcore::ClassifiedTrack();
    events_.clear();
    if (eventsChanged_) {
        eventsChanged_();
    }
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
    CInfoDlg::Values v = info_.values();
    if (pos.accel != nullptr) {
        v.g = pos.accel->v;
        v.status = pos.accel->status;
        if (pos.gps != nullptr) {
            if (pos.parking) {
                v.speed = -1.0;
            } else if (playcore::IsUsableFix(*pos.gps)) {
                v.speed = pos.gps->speed;
            }
            v.gpsValid = playcore::IsUsableFix(*pos.gps);
        }
    } else {
        v.g = {-5.0, -5.0, -5.0};
        v.gpsValid = false;
    }
    info_.SetValues(v);
    graph_.SetPosition(pos.frame, pos.frameCount);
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

void SensorDisplays::OnInfoToggle(int index, bool on) {
    if (index < 0 || index > 2) {
        return;
    }
    flags_.Set(index, on);
    info_.SetToggle(index, on);
    ApplyFlags();
}

void SensorDisplays::OnParkingImpact(bool on) {
    flags_.Set(playcore::kParkingImpactChannel, on);
    ApplyFlags();
}

void SensorDisplays::ApplyFlags() {
    // Flags an axis channel switched on uses up stay used up.
    classified_.UseUpFlags(flags_);
    graph_.SetChannelFlags(flags_);
    RebuildEvents();
}

void SensorDisplays::RebuildEvents() {
    events_.clear();
    if (track_ != nullptr) {
        events_ = playcore::BuildEventList(classified_, flags_);
    }
    if (eventsChanged_) {
        eventsChanged_();
    }
}

bool SensorDisplays::FindEvent(bool previous, int64_t target, int64_t* frame) const {
    const int32_t t = ToFrame(target);
    const playcore::EventEntry* e = previous ? playcore::FindPreviousEvent(events_, t, flags_)
                                             : playcore::FindNextEvent(events_, t, flags_);
    if (e == nullptr) {
        return false;
    }
    if (frame != nullptr) {
        *frame = e->jumpFrame;
    }
    return true;
}

} // namespace kestrel
