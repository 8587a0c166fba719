/*
 * Holds the recording list's rules that need no widget. Descriptors are filtered by the trigger
 * group of their name against five show flags, and a name is shortened to its row text. A row's
 * fill and text colours are chosen from its trigger code and whether it is current.
 */
#include "files/FileListRules.h"

#include <playcore/RecordingNames.h>

namespace kestrel {

bool PassesTriggerFilter(const playcore::RecordingDescriptor& d, const TriggerFilterFlags& flags) {
    const int group =
        playcore::TriggerFilterGroup(playcore::TriggerCode(playcore::DescriptorName(d)));
    // A group outside 0..4, including a negative one, has no flag, so the recording is kept.
    if (group < 0 || group >= static_cast<int>(flags.size())) {
        return true;
    }
    return flags[static_cast<std::size_t>(group)];
}

playcore::RecordingList FilterDisplayed(const playcore::RecordingList& full,
                                        const TriggerFilterFlags& flags) {
    playcore::RecordingList shown;
    shown.reserve(full.size());
    for (const playcore::RecordingDescriptor& d : full) {
        if (PassesTriggerFilter(d, flags)) {
            shown.push_back(d);
        }
    }
    return shown;
}

QString RowText(const std::string& name) {
    // Measured in characters, as the camera's tools count them.
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // Drops the two characters before the first dot and everything after it. In
    // "001_123456A_M.MP4" the dot is at index 13, so the first 11 characters are kept. A dot
    // before index 3, or no dot at all, leaves the name whole.
    return dot >= 3 ? text.left(dot - 2) : text;
}

RowColours RowColoursFor(int triggerCode, bool current) {
    bool light = false;
    switch (triggerCode) {
    case playcore::kTriggerImpact:
    case playcore::kTriggerManual:
    case playcore::kTriggerParkingImpact:
    case playcore::kTriggerSpeedDevice:
    case playcore::kTriggerRadar:
    case playcore::kTriggerParkingImpactU:
        light = true;
        break;
    default:
        break;
    }
    // Colours as the camera's tools give them, 0x00BBGGRR.
    if (current) {
        // The current row always gets black text on a grey fill, tinted differently for light
        // triggers.
        return {light ? QColor(0xB2, 0xB2, 0x8E) : QColor(0xB2, 0xB2, 0xB2), QColor(0, 0, 0)};
    }
    return {light ? QColor(0xFF, 0xFF, 0xCC) : kListBackground,
            light ? QColor(0, 0, 0) : QColor(0xFF, 0xFF, 0xFF)};
}

} // namespace kestrel
