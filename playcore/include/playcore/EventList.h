// Events of a sensor track: where the classifiers' runs start, as the list
// the main window jumps through and the map marks, and as the markers and
// blocks the acceleration graph draws.
//
// Positions: a track with fewer video frames than acceleration samples (its
// frame map shorter than the sample list) is walked sample by sample;
// otherwise frame by frame, each frame taking its sample from the frame map.
// A position starts an event of type t when it is the first position or the
// same classifier gives something else at the position before.
//
// The walks read a `ClassifiedTrack` (ClassifiedTrack.h); the overloads
// taking samples classify them afresh for one walk with `flags`, and never
// change them.
#pragma once

#include "playcore/AccelSample.h"
#include "playcore/EventClassifier.h"

#include <cstdint>
#include <vector>

namespace playcore {

class SensorTrack;

// The positions of a track: its frames, or its samples when it has fewer
// frames than samples.
class SensorPositions {
public:
    SensorPositions(std::size_t sampleCount, const std::vector<int32_t>& frameMap);
    explicit SensorPositions(const SensorTrack& track);

    bool bySample() const { return bySample_; }
    int32_t count() const { return count_; }
    // The acceleration sample index at `position`; -1 outside the positions
    // or where the frame map has no sample.
    int32_t SampleAt(int32_t position) const;

private:
    const std::vector<int32_t>* frameMap_;
    std::size_t samples_ = 0;
    int32_t count_ = 0;
    bool bySample_ = false;
};

struct EventEntry {
    int32_t position = 0; // frame (or sample) index at which the event starts
    int32_t type = -1;    // marker type 0..13; the map's icon number
    int32_t channel = -1; // classifier channel 0..9
    int32_t sample = -1;  // index of the event's sample in the acceleration list
    int32_t frame = 0;    // that sample's video frame
    // The frame to show the event at: the first frame whose frame-map entry
    // is the event's sample (its position, when the track is walked by
    // frames), or the sample's frame when the track is walked by samples.
    // The frame map moves on to a sample one frame after the sample's own
    // frame, so seeking to `frame` would still show the record before it.
    int32_t jumpFrame = 0;
};

// In ascending order of position.
using EventList = std::vector<EventEntry>;

// The main window's event list (jumps between events, map markers). At each
// position channel 6 is tried first, then channels 0..5 and 7..9, each only
// while its drawing flag is set; the first channel that recognises the
// sample ends the walk for that position, and an entry is appended when the
// position starts a run of that type and the type's channel is listed.
EventList BuildEventList(const std::vector<AccelSample>& samples,
                         const std::vector<int32_t>& frameMap, const EventChannelFlags& flags,
                         bool markerSwitch);
EventList BuildEventList(const SensorTrack& track, const EventChannelFlags& flags,
                         bool markerSwitch);

// What the graph draws: a marker at every start of every drawn channel (a
// position may carry several), and a block at every position whose sample
// channel 6 classifies as type 8.
struct GraphMarks {
    int32_t positions = 0; // the count of positions walked
    bool bySample = false;
    EventList markers;           // in ascending order of position
    std::vector<int32_t> blocks; // positions, ascending
};
GraphMarks CollectGraphMarks(const std::vector<AccelSample>& samples,
                             const std::vector<int32_t>& frameMap, const EventChannelFlags& flags,
                             bool markerSwitch);
GraphMarks CollectGraphMarks(const SensorTrack& track, const EventChannelFlags& flags,
                             bool markerSwitch);

// The event jump: the last entry whose jumpFrame lies below `frame`
// (previous) or the first whose jumpFrame lies above it (next), among the
// entries whose channel is drawn; null when none qualifies. Searching again from
// frameCount + 1 (previous) or -1 (next) gives the wrap-around.
const EventEntry* FindPreviousEvent(const EventList& list, int32_t frame,
                                    const EventChannelFlags& flags);
const EventEntry* FindNextEvent(const EventList& list, int32_t frame,
                                const EventChannelFlags& flags);

} // namespace playcore
