/*
 * Decides, for one sensor sample and one of ten channels, which event type it shows, and maps
 * types back to their toggle channel and display row. EventChannelFlags keeps a draw and a list
 * toggle per channel. Set switches both together; the queries answer false for channels out of
 * range.
 */
#include "playcore/EventClassifier.h"

#include "playcore/RecordingNames.h"

namespace playcore {

namespace {

bool ValidChannel(int channel) {
    return channel >= 0 && channel < kEventChannelCount;
}

} // namespace

// Channels outside 0..kEventChannelCount-1 are ignored.
void EventChannelFlags::Set(int channel, bool on) {
    if (ValidChannel(channel)) {
        draw[static_cast<std::size_t>(channel)] = on;
        list[static_cast<std::size_t>(channel)] = on;
    }
}

bool EventChannelFlags::drawn(int channel) const {
    return ValidChannel(channel) && draw[static_cast<std::size_t>(channel)];
}

bool EventChannelFlags::listed(int channel) const {
    return ValidChannel(channel) && list[static_cast<std::size_t>(channel)];
}

int AxisChannel(const AccelSample& s, bool markerSwitch) {
    // Each axis channel takes the events of the axis whose values it draws
    // (channel k draws v[k]), so a marker has its band's colour and goes
    // with its band's toggle.
    if (!markerSwitch) {
        return -1;
    }
    switch (s.axisCode) {
    case kAxisY:
        return 0;
    case kAxisX:
        return 1;
    case kAxisZ:
        return 2;
    default:
        return -1;
    }
}

bool ReadsFlagCode(int channel) {
    return channel == 3 || channel == 4 || channel == 5 || channel == 9;
}

int ClassifyEvent(int channel, const AccelSample& s, bool markerSwitch, bool flagUsedUp) {
    // Type per axis channel: channel 0 gives 0, channel 1 gives 2, channel 2 gives 3.
    constexpr int kAxisTypes[3] = {0, 2, 3};
    // A used-up flag reads as -1, so channels 3, 4, 5 and 9 give nothing for that sample.
    const int flag = flagUsedUp ? -1 : s.flagCode;
    switch (channel) {
    case 0:
    case 1:
    case 2:
        return AxisChannel(s, markerSwitch) == channel ? kAxisTypes[channel] : -1;
    case 3:
        return flag == 5 ? 5 : -1;
    case 4:
        return flag == 6 ? 6 : -1;
    case 5:
        return markerSwitch && flag == 7 ? 7 : -1;
    case 6:
        return s.reserved == 8 ? 8 : -1;
    case 7:
        // Channel 7 needs flagHigh 10 with flagLow 9 (type 9); channel 8 takes flagHigh 8 or 9
        // with flagLow 8 (type 10).
        return markerSwitch && s.flagHigh == 10 && s.flagLow == 9 ? 9 : -1;
    case 8:
        return markerSwitch && (s.flagHigh == 8 || s.flagHigh == 9) && s.flagLow == 8 ? 10 : -1;
    case 9:
        // Codes 11 to 13 are returned as they are, so 12 gives type 12.
        return flag >= 11 && flag <= 13 ? flag : -1;
    default:
        return -1;
    }
}

// Types 0 to 5 have no toggle channel here (-1), and list and graph code treats them as always
// shown.
int MarkerTypeChannel(int type) {
    switch (type) {
    case 6:
        return 4;
    case 7:
        return 5;
    case 8:
        return 6;
    case 9:
        return 7;
    case 10:
        return 8;
    case 11:
    case 12:
    case 13:
        return 9;
    default:
        return -1;
    }
}

// Types 0 and 1 go to row 1, 3 and 4 to row 2, 5 to 10 to row 3, and 11, 12 and 13 to rows 4 to 6;
// anything else, type 2 included, to row 0.
int MarkerRow(int type) {
    switch (type) {
    case 0:
    case 1:
        return 1;
    case 3:
    case 4:
        return 2;
    case 11:
        return 4;
    case 12:
        return 5;
    case 13:
        return 6;
    default:
        return type >= 5 && type <= 10 ? 3 : 0;
    }
}

// False only for the two parking trigger codes.
bool MarkerSwitchForName(std::string_view name) {
    const int code = TriggerCode(name);
    return code != kTriggerParking && code != kTriggerParkingT;
}

} // namespace playcore
