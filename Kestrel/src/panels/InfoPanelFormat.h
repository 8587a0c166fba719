// The texts of the information panel, apart from any window: acceleration
// values, the vehicle speed, the date and time of a frame and the speed
// label of the playback speed.
#pragma once

#include <playcore/CalendarTime.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrel {

// Acceleration values at or below this mean "no value".
inline constexpr double kNoAccelValue = -5.0;

// "%.2fG" of the value truncated towards zero to hundredths (-0.005 shows
// "0.00G"); none for the placeholder (-5.0 and below, or not a number).
std::optional<std::string> FormatAccel(double g);

// "%.0f " of min(speed, 999) when GPS is valid and the speed is not negative;
// none otherwise (the placeholder).
std::optional<std::string> FormatSpeedNumber(bool gpsValid, double speedKmh);

// The wall-clock time of `frame`: the start plus frame × period milliseconds
// (the product in single precision, added in 100-ns units). None when the
// start is not a calendar date, the frame is negative or the result leaves
// the calendar.
std::optional<playcore::CalendarTime> FrameTime(const playcore::CalendarTime& start, int32_t frame,
                                                float framePeriodMs);

// "%02d/%02d/%02d %02d:%02d:%02d": the year as it is below 2050 and 35
// years earlier from 2050 on (the camera's clock runs ahead by that much).
std::string FormatPanelDate(const playcore::CalendarTime& t);

// Text id of the label of a speed code (1 → 180 "再生速度x1.0", 2 → 61,
// 4 → 62, -2 → 63, -4 → 64); -1 for any other code (no label).
int SpeedLabelTextId(int speedCode);

} // namespace kestrel
