// The texts of the information panel, apart from any window: the frame's
// values come from the core (shared with the upload conversion's overlay),
// the speed label of the playback speed is the panel's own.
#pragma once

#include <playcore/PanelText.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrel {

using playcore::FormatAccel;
using playcore::FormatPanelDate;
using playcore::FormatSpeedNumber;
using playcore::FrameTime;
using playcore::kNoAccelValue;

// Text id of the label of a speed code (1 → 180 "再生速度x1.0", 2 → 61,
// 4 → 62, -2 → 63, -4 → 64); -1 for any other code (no label).
int SpeedLabelTextId(int speedCode);

} // namespace kestrel
