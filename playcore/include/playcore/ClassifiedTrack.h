// The marker types of a sensor track's samples, channel by channel, found by
// one walk over the track when a recording is committed. The event list, the
// graph's marks and the map's pins all read this one result; nothing that
// reads it changes it, and the track's samples stay as they were read.
//
// The axis channels use up the flag code of the samples they recognise (see
// EventClassifier.h). Which flags are used up depends on the axis channels
// drawn, so the owner applies the drawing flags (`UseUpFlags`) at the commit
// and again whenever they change, before anything reads the types.
#pragma once

#include "playcore/AccelSample.h"
#include "playcore/EventClassifier.h"
#include "playcore/EventList.h"

#include <array>
#include <cstdint>
#include <vector>

namespace playcore {

class SensorTrack;

class ClassifiedTrack {
public:
    ClassifiedTrack() = default;
    ClassifiedTrack(const std::vector<AccelSample>& samples, const std::vector<int32_t>& frameMap,
                    bool markerSwitch);
    ClassifiedTrack(const SensorTrack& track, bool markerSwitch);

    // The samples whose axis channel `flags` draws have their flag code used
    // up. A flag once used up stays so when its axis channel is switched off
    // again: the viewer has always shown a flag that an axis took as gone.
    void UseUpFlags(const EventChannelFlags& flags);

    // The positions walked: the frames, or the samples when the movie has
    // fewer frames than samples. Valid while this object lives.
    SensorPositions positions() const { return SensorPositions(frames_.size(), frameMap_); }

    // The marker type channel `channel` gives sample `sample` with the used-up
    // flags applied; -1 for none, for a channel outside 0..9 and for a sample
    // outside the track (a position without a sample).
    int Type(int32_t sample, int channel) const;
    // The video frame of sample `sample` (the sample's own `frame`).
    int32_t FrameOf(int32_t sample) const { return frames_[static_cast<std::size_t>(sample)]; }
    bool markerSwitch() const { return markerSwitch_; }
    bool empty() const { return frames_.empty(); }

private:
    std::vector<std::array<int8_t, kEventChannelCount>> types_;
    std::vector<int8_t> axisChannel_; // per sample, -1 for none
    std::vector<int32_t> frames_;
    std::vector<int32_t> frameMap_;
    bool markerSwitch_ = true;
};

// The event list and the graph's marks of a classified track (see
// EventList.h for the walks).
EventList BuildEventList(const ClassifiedTrack& track, const EventChannelFlags& flags);
GraphMarks CollectGraphMarks(const ClassifiedTrack& track, const EventChannelFlags& flags);

} // namespace playcore
