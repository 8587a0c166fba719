#include "NumberText.h"

#include <cmath>
#include <cstdio>

namespace {

// Beyond this magnitude no sensor value is meaningful and "%f" grows long.
constexpr double kMaxFixedMagnitude = 1e9;

} // namespace

std::string FixedText(double value, int width, int places) {
    char buf[64];
    if (std::isfinite(value) && std::fabs(value) < kMaxFixedMagnitude) {
        std::snprintf(buf, sizeof buf, "%*.*f", width, places, value);
    } else {
        std::snprintf(buf, sizeof buf, "%*.*g", width, places, value);
    }
    return buf;
}
