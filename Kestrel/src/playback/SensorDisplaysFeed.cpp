/*
 * Adapts playback's display calls to SensorDisplays. Each method forwards to the held
 * SensorDisplays reference, copying PlaybackCommit and PlaybackPosition field by field into that
 * class's own Commit and Position structs. Clear releases the track and then empties the panel.
 */
#include "playback/SensorDisplaysFeed.h"

#include "panels/SensorDisplays.h"

namespace kestrel {

void SensorDisplaysFeed::ResetForOpen(bool graph, bool panel) {
    // The cursor goes to frame 0 with playback's own position display.
    d_.ResetForOpen(false, graph, panel);
}

void SensorDisplaysFeed::ReleaseTrack() {
    d_.ReleaseTrack();
}

void SensorDisplaysFeed::Clear() {
    d_.ReleaseTrack();
    d_.ClearPanel();
}

void SensorDisplaysFeed::Commit(const PlaybackCommit& c) {
    SensorDisplays::Commit commit;
    commit.track = c.track;
    commit.sensor = c.sensor;
    commit.committed = c.committed;
    // Without a recording, the file name, start time and resolution code keep
    // SensorDisplays::Commit's defaults; the other fields are copied either way.
    if (c.recording != nullptr) {
        commit.fileName = playcore::DescriptorName(*c.recording);
        commit.startTime = c.recording->startTime;
        commit.resolutionCode = c.recording->resolutionCode;
    }
    commit.shownCamera = c.shownCamera;
    commit.mainFrames = c.mainFrames;
    commit.rearFrames = c.rearFrames;
    commit.framePeriodMs = c.framePeriodMs;
    commit.frameCount = c.frameCount;
    d_.CommitRecording(commit);
}

void SensorDisplaysFeed::SetPosition(const PlaybackPosition& p) {
    SensorDisplays::Position position;
    position.frame = p.frame;
    position.frameCount = p.frameCount;
    position.accel = p.accel;
    position.gps = p.gps;
    position.parking = p.parking;
    position.fullScreen = p.fullScreen;
    d_.ShowPosition(position);
}

void SensorDisplaysFeed::SelectCamera(int camera, std::int64_t mainFrames,
                                      std::int64_t rearFrames) {
    d_.SelectCamera(camera, mainFrames, rearFrames);
}

// Forwards the event search unchanged: the displays write the found frame through `frame`, and
// their result is returned as is.
bool SensorDisplaysFeed::FindEvent(bool previous, std::int64_t target, std::int64_t* frame) {
    return d_.FindEvent(previous, target, frame);
}

} // namespace kestrel
