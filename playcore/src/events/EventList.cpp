#include "playcore/EventList.h"

#include "playcore/SensorTrack.h"

namespace playcore {

SensorPositions::SensorPositions(std::size_t sampleCount, const std::vector<int32_t>& frameMap)
    : frameMap_(&frameMap), samples_(sampleCount) {
    if (sampleCount == 0) {
        return; // nothing to walk: every position would be empty
    }
    bySample_ = frameMap.size() < sampleCount;
    const std::size_t n = bySample_ ? sampleCount : frameMap.size();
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
    return s >= 0 && static_cast<std::size_t>(s) < samples_ ? s : -1;
}

namespace {

// The channels in the order they are tried at a position: 6 first.
constexpr int kChannelOrder[kEventChannelCount] = {6, 0, 1, 2, 3, 4, 5, 7, 8, 9};

int Classify(std::vector<AccelSample>& samples, int32_t index, int channel, bool markerSwitch) {
    if (index < 0) {
        return -1; // a position without a sample is no event
    }
    return ClassifyEvent(channel, samples[static_cast<std::size_t>(index)], markerSwitch);
}

bool TypeShown(int type, const std::array<bool, kEventChannelCount>& flags) {
    const int channel = MarkerTypeChannel(type);
    return channel < 0 || flags[static_cast<std::size_t>(channel)];
}

// Whether `type`, given by `channel` at `position`, starts a run there.
bool StartsRun(std::vector<AccelSample>& samples, const SensorPositions& positions,
               int32_t position, int channel, int type, bool markerSwitch) {
    if (position == 0) {
        return true;
    }
    return Classify(samples, positions.SampleAt(position - 1), channel, markerSwitch) != type;
}

EventEntry MakeEntry(const std::vector<AccelSample>& samples, const SensorPositions& positions,
                     int32_t position, int type, int channel, int32_t sample) {
    EventEntry e;
    e.position = position;
    e.type = type;
    e.channel = channel;
    e.sample = sample;
    e.frame = samples[static_cast<std::size_t>(sample)].frame;
    e.jumpFrame = positions.bySample() ? e.frame : position;
    return e;
}

} // namespace

EventList BuildEventList(std::vector<AccelSample>& samples, const std::vector<int32_t>& frameMap,
                         const EventChannelFlags& flags, bool markerSwitch) {
    EventList list;
    const SensorPositions positions(samples.size(), frameMap);
    for (int32_t i = 0; i < positions.count(); ++i) {
        const int32_t sample = positions.SampleAt(i);
        if (sample < 0) {
            continue;
        }
        for (int channel : kChannelOrder) {
            if (!flags.drawn(channel)) {
                continue;
            }
            const int type = Classify(samples, sample, channel, markerSwitch);
            if (type < 0) {
                continue;
            }
            // Recognised: this channel ends the walk at this position, whether
            // or not the position starts a run.
            if (TypeShown(type, flags.list) &&
                StartsRun(samples, positions, i, channel, type, markerSwitch)) {
                list.push_back(MakeEntry(samples, positions, i, type, channel, sample));
            }
            break;
        }
    }
    return list;
}

EventList BuildEventList(SensorTrack& track, const EventChannelFlags& flags, bool markerSwitch) {
    return BuildEventList(track.accel(), track.frameMap(), flags, markerSwitch);
}

GraphMarks CollectGraphMarks(std::vector<AccelSample>& samples,
                             const std::vector<int32_t>& frameMap, const EventChannelFlags& flags,
                             bool markerSwitch) {
    GraphMarks marks;
    const SensorPositions positions(samples.size(), frameMap);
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
            const int type = Classify(samples, sample, channel, markerSwitch);
            if (type < 0) {
                continue;
            }
            if (type == 8) {
                marks.blocks.push_back(i); // the block covers every position of the run
            }
            if (TypeShown(type, flags.draw) &&
                StartsRun(samples, positions, i, channel, type, markerSwitch)) {
                marks.markers.push_back(MakeEntry(samples, positions, i, type, channel, sample));
            }
        }
    }
    return marks;
}

GraphMarks CollectGraphMarks(SensorTrack& track, const EventChannelFlags& flags,
                             bool markerSwitch) {
    return CollectGraphMarks(track.accel(), track.frameMap(), flags, markerSwitch);
}

const EventEntry* FindPreviousEvent(const EventList& list, int32_t frame,
                                    const EventChannelFlags& flags) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->jumpFrame < frame && flags.drawn(it->channel)) {
            return &*it;
        }
    }
    return nullptr;
}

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
