/*
 * Converts between frame numbers and tick times for a fixed frame period in milliseconds.
 * FrameAtTicks is the exact inverse of FrameStartTicks because it tests the rounded frame starts
 * around a floating-point estimate.
 */
#include "playcore/FrameTime.h"

#include <cmath>
#include <cstdint>

namespace playcore {

namespace {

double TicksPerFrame(float periodMs) {
    return static_cast<double>(periodMs) * static_cast<double>(kTicksPerMs);
}

} // namespace

int64_t FrameStartTicks(int64_t frame, float periodMs) {
    return std::llround(static_cast<double>(frame) * TicksPerFrame(periodMs));
}

int64_t FrameAtTicks(int64_t ticks, float periodMs) {
    // The quotient is within one frame of the answer; the frame starts
    // themselves, rounded as FrameStartTicks rounds them, decide.
    auto f = static_cast<int64_t>(std::floor(static_cast<double>(ticks) / TicksPerFrame(periodMs)));
    while (FrameStartTicks(f + 1, periodMs) <= ticks) {
        ++f;
    }
    while (FrameStartTicks(f, periodMs) > ticks) {
        --f;
    }
    return f;
}

int64_t FrameCountOf(int64_t durationTicks, float periodMs) {
    return FrameAtTicks(durationTicks, periodMs);
}

int64_t NearestFrame(int64_t ticks, float periodMs) {
    return std::llround(static_cast<double>(ticks) / TicksPerFrame(periodMs));
}

int32_t SensorRecordFrame(int32_t ms, float periodMs) {
    const float f = std::trunc(static_cast<float>(ms) / periodMs);
    // Negative quotients and NaN (ms 0 with a zero period) both fail this test and give frame 0.
    if (!(f >= 0.0f)) {
        return 0;
    }
    // Quotients of 2^31 and above saturate instead of overflowing the cast, including the infinity
    // from a positive ms with a zero period.
    if (f >= 2147483648.0f) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(f);
}

} // namespace playcore
