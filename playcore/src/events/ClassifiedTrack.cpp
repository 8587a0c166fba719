/*
 * Classifies every accelerometer sample once, storing for each sample the type each event channel
 * yields (ClassifyEvent) and its axis channel (AxisChannel). Event lists and graph marks then read
 * Type instead of classifying again. UseUpFlags clears the flag-code channels on samples whose
 * axis channel is drawn.
 */
#include "playcore/ClassifiedTrack.h"

#include "playcore/SensorTrack.h"

namespace playcore {

ClassifiedTrack::ClassifiedTrack(const std::vector<AccelSample>& samples,
                                 const std::vector<int32_t>& frameMap, bool markerSwitch)
    : frameMap_(frameMap), markerSwitch_(markerSwitch) {
    // All three vectors share one index, the sample's position in `samples`.
    types_.resize(samples.size());
    axisChannel_.resize(samples.size());
    frames_.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const AccelSample& s = samples[i];
        for (int channel = 0; channel < kEventChannelCount; ++channel) {
            types_[i][static_cast<std::size_t>(channel)] =
                static_cast<int8_t>(ClassifyEvent(channel, s, markerSwitch));
        }
        axisChannel_[i] = static_cast<int8_t>(AxisChannel(s, markerSwitch));
        frames_[i] = s.frame;
    }
}

ClassifiedTrack::ClassifiedTrack(const SensorTrack& track, bool markerSwitch)
    : ClassifiedTrack(track.accel(), track.frameMap(), markerSwitch) {}

void ClassifiedTrack::UseUpFlags(const EventChannelFlags& flags) {
    for (std::size_t i = 0; i < types_.size(); ++i) {
        // A negative axis channel means no axis marker, and an undrawn one leaves the flag events
        // in place.
        if (axisChannel_[i] < 0 || !flags.drawn(axisChannel_[i])) {
            continue;
        }
        for (int channel = 0; channel < kEventChannelCount; ++channel) {
            // Channels 3, 4, 5 and 9 read the flag code; they become -1, so a drawn axis marker
            // hides the flag events of the same sample.
            if (ReadsFlagCode(channel)) {
                types_[i][static_cast<std::size_t>(channel)] = -1;
            }
        }
    }
}

// -1 for a sample or channel outside the table, including the -1 that SensorPositions gives for an
// unmapped position.
int ClassifiedTrack::Type(int32_t sample, int channel) const {
    if (sample < 0 || static_cast<std::size_t>(sample) >= types_.size() || channel < 0 ||
        channel >= kEventChannelCount) {
        return -1;
    }
    return types_[static_cast<std::size_t>(sample)][static_cast<std::size_t>(channel)];
}

} // namespace playcore
