// The GPS part of one sensor record (one record per 100 ms of the movie).
#pragma once

#include "playcore/CalendarTime.h"

#include <cmath>
#include <cstdint>

namespace playcore {

struct GpsSample {
    int32_t index = 0; // the record's position in its file, 0-based
    // index × 100 (milliseconds since the start of the file) as loaded; the
    // video frame index once the track's frame map has been built.
    int32_t frame = 0;
    int32_t valid = 0; // 1 when the fix is valid (status byte 'A')
    // Index into the same track's acceleration list, -1 for none; set by the
    // frame map.
    int32_t linkedAccel = -1;
    int32_t reserved = 0;   // always zero
    double lat = 0.0;       // signed degrees, north positive
    double lng = 0.0;       // signed degrees, east positive
    double speed = 0.0;     // km/h
    double direction = 0.0; // no record field feeds it: always 0
    CalendarTime time;      // wall-clock time as written plus the correction
};

// Latitude and longitude bounds of the globe, in degrees.
inline constexpr double kMaxLatitudeDeg = 90.0;
inline constexpr double kMaxLongitudeDeg = 180.0;

// Whether a position lies on the globe: finite and within ±90 / ±180 degrees.
inline bool IsOnGlobe(double lat, double lng) {
    return std::isfinite(lat) && std::isfinite(lng) && std::fabs(lat) <= kMaxLatitudeDeg &&
           std::fabs(lng) <= kMaxLongitudeDeg;
}

// Whether `g` is a fix the viewer uses (the map's track and marker, the
// panel's speed, the listed events): marked valid by the receiver and on the
// globe. A damaged record can hold any number, and a position off the globe
// is treated like an invalid fix.
inline bool IsUsableFix(const GpsSample& g) {
    return g.valid != 0 && IsOnGlobe(g.lat, g.lng);
}

} // namespace playcore
