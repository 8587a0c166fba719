// The texts the information panel shows for a frame, apart from any window:
// acceleration values, the vehicle speed and the date and time of a frame.
// The upload conversion's overlay writes the same texts into the picture.
#pragma once

#include "playcore/CalendarTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace playcore {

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
std::optional<CalendarTime> FrameTime(const CalendarTime& start, int32_t frame,
                                      float framePeriodMs);

// "%02d/%02d/%02d %02d:%02d:%02d": the year as it is below 2050 and 35
// years earlier from 2050 on (the camera's clock runs ahead by that much).
std::string FormatPanelDate(const CalendarTime& t);

// The panel's colours: its background, its texts, and the curve colour of
// each G column (the graph draws the same three).
struct PanelRgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};
inline constexpr PanelRgb kPanelBackground{24, 28, 38};
inline constexpr PanelRgb kPanelTextColor{255, 255, 255};
inline constexpr PanelRgb kPanelCurveColors[3]{{0, 255, 0}, {255, 0, 0}, {128, 128, 255}};

// The placeholders shown without a value.
inline constexpr char kPanelDatePlaceholder[] = "0000/00/00 00:00:00";
inline constexpr char kPanelAccelPlaceholder[] = "-0.00G";

} // namespace playcore
