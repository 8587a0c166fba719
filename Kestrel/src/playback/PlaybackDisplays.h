// The windows that follow playback: the acceleration graph, the information
// panel and the map host each implement the calls they show and register
// with the playback coordinator. The coordinator calls every registered
// display at the same points of the open sequence, the commit step and the
// position update, on the user-interface thread.
#pragma once

#include <player/PlayState.h>

#include <playcore/AccelSample.h>
#include <playcore/CalendarTime.h>
#include <playcore/GpsSample.h>
#include <playcore/RecordingDescriptor.h>
#include <playcore/SensorSlot.h>
#include <playcore/SensorTrack.h>

#include <cstdint>

namespace kestrel {

// One position update (frame f, after clamping to the slider's range).
struct PlaybackPosition {
    std::int64_t frame = 0;
    std::int64_t frameCount = 0; // the position slider's range
    // The acceleration sample at the frame and its linked GPS sample; null
    // when there is no track or the frame lies outside its frame map.
    const playcore::AccelSample* accel = nullptr;
    const playcore::GpsSample* gps = nullptr;
    bool parking = false;    // the recording's trigger is a parking kind
    bool fullScreen = false; // the panel is not painted in full screen
};

// The commit step of an open: the recording, its track and the figures the
// displays take over.
struct PlaybackCommit {
    const playcore::RecordingDescriptor* recording = nullptr;
    playcore::SensorTrack* track = nullptr; // in use; null when none loaded
    playcore::SensorCommit sensor;          // start time, frame rate, step values
    bool committed = false;                 // the track became the one in use
    int shownCamera = 0;
    float framePeriodMs = 0.0f;  // of the active context
    std::int64_t frameCount = 0; // the position slider's range
    std::int64_t mainFrames = 0; // GetFrameCountAlias of each context
    std::int64_t rearFrames = 0;
};

// An event of the graph's event list (in ascending frame order).
struct PlaybackEvent {
    int channel = 0;
    std::int64_t frame = 0;
};

class PlaybackDisplays {
public:
    virtual ~PlaybackDisplays() = default;

    // An open starts: reset the graph's surface / the panel.
    virtual void ResetForOpen(bool graph, bool panel) = 0;
    // The contexts' sensor tracks are about to be released: let go of them.
    virtual void ReleaseTrack() = 0;
    // Playback stopped for good or the list changed: show no values.
    virtual void Clear() = 0;
    // The recording's files are ready: the panel's length in frames.
    virtual void SetLength(std::int64_t frames) = 0;
    // The commit step (once per open).
    virtual void Commit(const PlaybackCommit& commit) = 0;
    // Every position update.
    virtual void SetPosition(const PlaybackPosition& position) = 0;
    // The speed code of the active context (the panel's label).
    virtual void SetSpeedCode(int speedCode) = 0;
    // The graph's event jump: the frame of the previous (or next) event whose
    // channel is drawn, below (above) `target`; false when none. Called under
    // the map-data lock. Displays without an event list return false.
    virtual bool FindEvent(bool previous, std::int64_t target, std::int64_t* frame) = 0;
    // Play state for the map's pause/stop markers.
    virtual void SetPlayState(player::PlayState state) = 0;
    // The camera shown changed (camera switch), with the frame counts of
    // both contexts' recordings (GetFrameCountAlias; 0 for none).
    virtual void SelectCamera(int, std::int64_t, std::int64_t) {}
};

} // namespace kestrel
