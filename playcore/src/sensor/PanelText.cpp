/*
 * Builds the sensor panel's text: an acceleration in G, a speed number and a date. FrameTime adds
 * a frame's offset to a recording's start time and carries the sum through the calendar. The
 * functions are independent, and each returns nullopt for a value that has no text.
 */
#include "playcore/PanelText.h"

#include "playcore/FrameTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace playcore {

// A NaN also fails this comparison and gets no text. Values are cut toward zero, not rounded:
// 1.237 gives 123 hundredths and "1.23G".
std::optional<std::string> FormatAccel(double g) {
    if (!(g > kNoAccelValue)) {
        return std::nullopt;
    }
    // The hundredths as an integer, so that -0.005 becomes 0 and prints
    // without a sign; the loader limits values, this keeps the conversion
    // defined for anything larger.
    const auto hundredths = static_cast<long long>(std::min(g, 1.0e9) * 100.0);
    char text[48];
    std::snprintf(text, sizeof text, "%.2fG", static_cast<double>(hundredths) / 100.0);
    return std::string(text);
}

// A missing fix and a negative or NaN speed give no text. The number is rounded, capped at 999 and
// followed by a space, so 120.6 gives "121 ".
std::optional<std::string> FormatSpeedNumber(bool gpsValid, double speedKmh) {
    if (!gpsValid || !(speedKmh >= 0.0)) {
        return std::nullopt;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f ", std::min(speedKmh, 999.0));
    return std::string(text);
}

std::optional<CalendarTime> FrameTime(const CalendarTime& start, int32_t frame,
                                      float framePeriodMs) {
    using namespace std::chrono;
    if (frame < 0 || start.year < 1601 || start.year > 30827 || start.month < 1 ||
        start.month > 12 || start.day < 1 || start.hour > 23 || start.minute > 59 ||
        start.second > 59 || start.milliseconds > 999) {
        return std::nullopt;
    }
    const year_month_day date{year{start.year}, month{start.month}, day{start.day}};
    // ok() rejects a day the month does not have, such as 30 February.
    if (!date.ok()) {
        return std::nullopt;
    }
    const double product = static_cast<double>(frame) * static_cast<double>(framePeriodMs);
    // The frame × period product is bounded here before FrameStartTicks turns the frame into
    // ticks.
    if (!std::isfinite(product) || product < 0.0 || product > 1.0e15) {
        return std::nullopt;
    }
    // In 100-ns units, as the calendar's file time counts.
    const auto offset =
        duration<long long, std::ratio<1, 10000000>>(FrameStartTicks(frame, framePeriodMs));
    const auto startTime = sys_days(date) + hours(start.hour) + minutes(start.minute) +
                           seconds(start.second) + milliseconds(start.milliseconds);
    const auto t = startTime + offset;
    const auto dayPoint = floor<days>(t);
    const year_month_day ymd(dayPoint);
    if (static_cast<int>(ymd.year()) > 30827) {
        return std::nullopt;
    }
    // hh_mm_ss splits the time since midnight into hours, minutes, seconds and leftover ticks;
    // only whole milliseconds of the leftover are kept.
    const hh_mm_ss<duration<long long, std::ratio<1, 10000000>>> tod(t - dayPoint);
    CalendarTime out;
    out.year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
    out.month = static_cast<uint16_t>(static_cast<unsigned>(ymd.month()));
    out.day = static_cast<uint16_t>(static_cast<unsigned>(ymd.day()));
    // c_encoding counts Sunday as 0.
    out.dayOfWeek = static_cast<uint16_t>(weekday(dayPoint).c_encoding());
    out.hour = static_cast<uint16_t>(tod.hours().count());
    out.minute = static_cast<uint16_t>(tod.minutes().count());
    out.second = static_cast<uint16_t>(tod.seconds().count());
    out.milliseconds = static_cast<uint16_t>(duration_cast<milliseconds>(tod.subseconds()).count());
    return out;
}

std::string FormatPanelDate(const CalendarTime& t) {
    // Years from 2050 on are shown 35 years earlier, so 2061 is shown as 2026. %02d prints the
    // whole year, as in 2024/03/05 14:07:09.
    const int year = t.year < 2050 ? t.year : t.year - 35;
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

} // namespace playcore
