/*
 * SensorPositions maps list and graph positions onto sample indices, either one position per
 * sample or through the frame map. BuildEventList walks the positions, tries the channels in
 * kChannelOrder and stops at the first drawn channel that recognises a type. It adds an entry when
 * that type is listed and begins a run there. CollectGraphMarks walks the same way but keeps every
 * recognising channel, tests the draw flags and records a block for each position of type 8. The
 * overloads taking raw samples classify first and use up the flags of the drawn axis channels.
 */
#include "playcore/EventList.h"

#include "playcore/ClassifiedTrack.h"
#include "playcore/SensorTrack.h"

namespace playcore {

// The frame map is held by pointer, so it must outlive these positions.
SensorPositions::SensorPositions(std::size_t sampleCount, const std::vector<int32_t>& frameMap)
    : frameMap_(&frameMap), samples_(sampleCount) {
    if (sampleCount == 0) {
        return; // nothing to walk: every position would be empty
    }
    // A map shorter than the samples is not used. With 100 samples and a 50-entry map there are
    // 100 positions, one per sample; with a 300-entry map there are 300 positions read through the
    // map.
    bySample_ = frameMap.size() < sampleCount;
    const std::size_t n = bySample_ ? sampleCount : frameMap.size();
    // Capped so every position fits an int32_t.
    count_ = static_cast<int32_t>(std::min<std::size_t>(n, INT32_MAX));
}

SensorPositions::SensorPositions(const SensorTrack& track)
    : SensorPositions(track.accel().size(), track.frameMap()) {}

int32_t SensorPositions::SampleAt(int32_t position) const {
    if (position < 0 || position >= count_) {
        return -1;
    }
    if (bySample_) {
        return position;
    }
    const int32_t s = (*frameMap_)[static_cast<std::size_t>(position)];
    // Negative or out-of-range map entries give -1, which the walkers skip.
    return s >= 0 && static_cast<std::size_t>(s) < samples_ ? s : -1;
}

namespace {

// The channels in the order they are tried at a position: 6 first.
constexpr int kChannelOrder[kEventChannelCount] = {6, 0, 1, 2, 3, 4, 5, 7, 8, 9};

// A type with no toggle channel (-1) is always shown.
bool TypeShown(int type, const std::array<bool, kEventChannelCount>& flags) {
    const int channel = MarkerTypeChannel(type);
    return channel < 0 || flags[static_cast<std::size_t>(channel)];
}

// Whether `type`, given by `channel` at `position`, starts a run there.
bool StartsRun(const ClassifiedTrack& track, const SensorPositions& positions, int32_t position,
               int channel, int type) {
    if (position == 0) {
        return true;
    }
    // A previous position with no sample reads as type -1, so the run starts again. Positions
    // mapped to the same sample keep one run.
    return track.Type(positions.SampleAt(position - 1), channel) != type;
}

EventEntry MakeEntry(const ClassifiedTrack& track, const SensorPositions& positions,
                     int32_t position, int type, int channel, int32_t sample) {
    EventEntry e;
    e.position = position;
    e.type = type;
    e.channel = channel;
    e.sample = sample;
    e.frame = track.FrameOf(sample);
    // When positions follow the frame map, the jump target is the position itself, not the
    // sample's frame.
    e.jumpFrame = positions.bySample() ? e.frame : position;
    return e;
}

// One walk over freshly read samples with `flags`: the flags used up are
// those of the axis channels drawn.
ClassifiedTrack Classified(const std::vector<AccelSample>& samples,
                           const std::vector<int32_t>& frameMap, const EventChannelFlags& flags,
                           bool markerSwitch) {
    ClassifiedTrack track(samples, frameMap, markerSwitch);
    track.UseUpFlags(flags);
    return track;
}

} // namespace

// At most one entry per position, in ascending position order.
EventList BuildEventList(const ClassifiedTrack& track, const EventChannelFlags& flags) {
    EventList list;
    const SensorPositions positions = track.positions();
    for (int32_t i = 0; i < positions.count(); ++i) {
        const int32_t sample = positions.SampleAt(i);
        if (sample < 0) {
            continue;
        }
        for (int channel : kChannelOrder) {
            if (!flags.drawn(channel)) {
                continue;
            }
            const int type = track.Type(sample, channel);
            if (type < 0) {
                continue;
            }
            // Recognised: this channel ends the walk at this position, whether
            // or not the position starts a run.
            if (TypeShown(type, flags.list) && StartsRun(track, positions, i, channel, type)) {
                list.push_back(MakeEntry(track, positions, i, type, channel, sample));
            }
            break;
        }
    }
    return list;
}

EventList BuildEventList(const std::vector<AccelSample>& samples,
                         const std::vector<int32_t>& frameMap, const EventChannelFlags& flags,
                         bool markerSwitch) {
    return BuildEventList(Classified(samples, frameMap, flags, markerSwitch), flags);
}

EventList BuildEventList(const SensorTrack& track, const EventChannelFlags& flags,
                         bool markerSwitch) {
    return BuildEventList(track.accel(), track.frameMap(), flags, markerSwitch);
}

// Unlike the list, no channel ends the walk, so one position can carry markers of several
// channels.
GraphMarks CollectGraphMarks(const ClassifiedTrack& track, const EventChannelFlags& flags) {
    GraphMarks marks;
    const SensorPositions positions = track.positions();
    marks.positions = positions.count();
    marks.bySample = positions.bySample();
    for (int32_t i = 0; i < positions.count(); ++i) {
        const int32_t sample = positions.SampleAt(i);
        if (sample < 0) {
            continue;
        }
        for (int channel : kChannelOrder) {
            if (!flags.drawn(channel)) {
                continue;
            }
            const int type = track.Type(sample, channel);
            if (type < 0) {
                continue;
            }
            // Recorded whether or not the type is toggled on for drawing or starts a run.
            if (type == 8) {
                marks.blocks.push_back(i); // the block covers every position of the run
            }
            if (TypeShown(type, flags.draw) && StartsRun(track, positions, i, channel, type)) {
                marks.markers.push_back(MakeEntry(track, positions, i, type, channel, sample));
            }
        }
    }
    return marks;
}

GraphMarks CollectGraphMarks(const std::vector<AccelSample>& samples,
                             const std::vector<int32_t>& frameMap, const EventChannelFlags& flags,
                             bool markerSwitch) {
    return CollectGraphMarks(Classified(samples, frameMap, flags, markerSwitch), flags);
}

GraphMarks CollectGraphMarks(const SensorTrack& track, const EventChannelFlags& flags,
                             bool markerSwitch) {
    return CollectGraphMarks(track.accel(), track.frameMap(), flags, markerSwitch);
}

// Walks from the back, so it takes the last entry in list order that lies before `frame` and whose
// channel is still drawn. The pointer points into `list` and is valid only while the list is
// unchanged.
const EventEntry* FindPreviousEvent(const EventList& list, int32_t frame,
                                    const EventChannelFlags& flags) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->jumpFrame < frame && flags.drawn(it->channel)) {
            return &*it;
        }
    }
    return nullptr;
}

// The first entry in list order after `frame` whose channel is drawn; null when there is none.
const EventEntry* FindNextEvent(const EventList& list, int32_t frame,
                                const EventChannelFlags& flags) {
    for (const EventEntry& e : list) {
        if (e.jumpFrame > frame && flags.drawn(e.channel)) {
            return &e;
        }
    }
    return nullptr;
}

} // namespace playcore
