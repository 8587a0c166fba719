// The ten event channels of a sensor track. Each channel's classifier maps
// one acceleration sample to a marker type (0..13, also the map's icon
// number) or -1, from the sample's axis code, flag code, flag nibbles and its
// always-zero third field.
//
// The axis channels (0, 1, 2) use up what they recognise: a sample once
// recognised by its axis is never recognised again by its trigger flag (the
// flag channels 3, 4, 5, 9), in the graph or on the map. The classifiers
// never change a sample; `ClassifiedTrack` keeps which flags are used up.
#pragma once

#include "playcore/AccelSample.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace playcore {

inline constexpr int kEventChannelCount = 10;
inline constexpr int kMarkerTypeCount = 14;

// The channel that checks `flagCode` 7 ("P", a parking-monitoring impact):
// the settings' parking-impact switch turns it on and off.
inline constexpr int kParkingImpactChannel = 5;

// Drawing and list flag of each channel; all on at the start. The toggles of
// the information panel (channels 0..2) and the parking-impact setting set
// both flags of their channel; the other channels keep them on.
struct EventChannelFlags {
    std::array<bool, kEventChannelCount> draw{true, true, true, true, true,
                                              true, true, true, true, true};
    std::array<bool, kEventChannelCount> list{true, true, true, true, true,
                                              true, true, true, true, true};

    // Sets both flags of `channel` (ignored outside 0..9).
    void Set(int channel, bool on);
    bool drawn(int channel) const;
    bool listed(int channel) const;
};

// The marker type the classifier of `channel` gives `sample`, -1 for none
// (and for a channel outside 0..9). `markerSwitch` is off for continuous
// parking recordings; it silences the axis channels and channels 5, 7, 8.
// `flagUsedUp`: an axis channel has recognised the sample, so the flag
// channels see no flag code.
int ClassifyEvent(int channel, const AccelSample& sample, bool markerSwitch,
                  bool flagUsedUp = false);

// The axis channel (0..2) that recognises `sample`, -1 for none.
int AxisChannel(const AccelSample& sample, bool markerSwitch);

// Whether `channel` reads the flag code (3, 4, 5, 9), which the axis
// channels use up.
bool ReadsFlagCode(int channel);

// The channel whose flags decide whether a marker of `type` is listed and
// drawn: 6 -> 4, 7 -> 5, 8 -> 6, 9 -> 7, 10 -> 8, 11..13 -> 9; -1 for the
// types 0..5, which only their classifier's own flag decides.
int MarkerTypeChannel(int type);

// Where a marker's label goes, in rows of a third of the label height from
// the top: types 0 and 1 row 1, 3 and 4 row 2, 5..10 row 3, 11 row 4, 12 row
// 5, 13 row 6. Type 2 sits at the foot of the plot instead: row 0.
int MarkerRow(int type);

// The marker switch of a recording by its file name: off for the parking
// triggers P and T (codes 3 and 7), on for every other name.
bool MarkerSwitchForName(std::string_view name);

} // namespace playcore
