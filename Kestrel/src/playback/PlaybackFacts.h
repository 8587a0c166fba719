// What the playback model tells its views: one position update, and the
// committed recording (what the commit step of an open made current). Plain
// data, read by the graph, the panel and the map; the model owns the
// committed recording and announces each position.
#pragma once

#include <playcore/AccelSample.h>
#include <playcore/GpsSample.h>
#include <playcore/RecordingDescriptor.h>
#include <playcore/SensorSlot.h>
#include <playcore/SensorTrack.h>

#include <cstdint>
#include <optional>

namespace kestrel {

// One position update (frame f, after clamping to the model's frame count).
struct PlaybackPosition {
    std::int64_t frame = 0;
    std::int64_t frameCount = 0; // the model's, when the update was made
    // The acceleration sample at the frame and its linked GPS sample; null
    // when there is no track or the frame lies outside its frame map.
    const playcore::AccelSample* accel = nullptr;
    const playcore::GpsSample* gps = nullptr;
    bool parking = false;    // the recording's trigger is a parking kind
    bool fullScreen = false; // the panel is not painted in full screen
};

// The committed recording: its row, descriptor and track, and the figures
// the displays take over. Its frame count is the model's; the camera shown
// is the main window's.
struct PlaybackCommit {
    int row = -1; // of the recording list; -1 when none is committed
    std::optional<playcore::RecordingDescriptor> recording;
    // The track in use of the context that holds it; null when none was
    // loaded or the contexts have let go of it.
    const playcore::SensorTrack* track = nullptr;
    playcore::SensorCommit sensor; // start time, frame rate, step values
    bool committed = false;        // the track became the one in use
    float framePeriodMs = 0.0f;    // of the active context
    std::int64_t mainFrames = 0;   // GetFrameCountAlias of each context
    std::int64_t rearFrames = 0;
};

} // namespace kestrel
