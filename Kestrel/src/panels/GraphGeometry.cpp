/*
 * Window-free arithmetic for the acceleration graph. Each function works only from its arguments
 * and guards zero or negative sizes, so any widget can call them in any order.
 */
#include "panels/GraphGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrel {

// Example: a 60 px strip gives half 30, third 10 and twoThirds 20, so baselines 12, 31 and 50,
// scale trunc(24 * 0.8) = 19 and limit 9.
GraphBands BandsForStrip(int stripHeight) {
    GraphBands b;
    b.half = std::max(0, stripHeight) / 2;
    const int third = b.half / 3;
    const int twoThirds = 2 * b.half / 3;
    b.baseline[0] = third + 2;
    b.baseline[1] = third + 1 + twoThirds;
    b.baseline[2] = third + 2 * twoThirds;
    b.scale = std::max(0, static_cast<int>((b.half - 6) * 0.8));
    b.limit = std::max(0, b.baseline[0] - 3);
    return b;
}

int BarHeight(double g, int scale) {
    if (std::isnan(g)) {
        return 0;
    }
    const double v = std::clamp(g, -2.0, 2.0);
    // Example: 0.37 G steps down to 0.3, times a scale of 19 is 5.7, truncated to 5; -0.37 gives
    // -5.
    const double steps = std::floor(std::fabs(v) * 10.0) / 10.0;
    const double q = v < 0 ? -steps : steps;
    return static_cast<int>(q * scale);
}

int ClampBar(int height, int limit) {
    return std::clamp(height, -limit, limit);
}

double PixelsPerPosition(int plotWidth, int32_t positions, double timeFactor) {
    const double spread = static_cast<double>(positions) * timeFactor;
    // The negated comparison also rejects a NaN spread.
    if (plotWidth <= 0 || !(spread > 0.0) || !std::isfinite(spread)) {
        return 0.0;
    }
    return plotWidth / spread;
}

int PositionX(int32_t position, double pixelsPerPosition) {
    return static_cast<int>(position * pixelsPerPosition);
}

double TimeFactor(int64_t cameraFrames, int64_t mainFrames) {
    if (cameraFrames <= 0 || mainFrames <= 0) {
        return 1.0;
    }
    return static_cast<double>(cameraFrames) / static_cast<double>(mainFrames);
}

int CursorX(int leftMargin, int plotWidth, int64_t frame, int64_t frameCount, int clientWidth) {
    int64_t x = leftMargin;
    if (frameCount > 0 && plotWidth > 0) {
        const int64_t f = std::clamp<int64_t>(frame, 0, frameCount);
        // The 64-bit product keeps large frame counts from overflowing. Example: margin 10, width
        // 200, frame 50 of 100 gives 110.
        x += f * plotWidth / frameCount;
    }
    return static_cast<int>(std::clamp<int64_t>(x, 0, std::max(0, clientWidth - 1)));
}

std::vector<int> TileXs(int clientWidth, int tileWidth, int step) {
    std::vector<int> xs;
    if (tileWidth > 0 && step > 0) {
        // Example: client width 103, tile 30, step 20 gives 73, 53, 33 and 13, rounded down to 70,
        // 50, 30 and 10, then 0.
        for (int x = clientWidth - tileWidth; x > 0; x -= step) {
            xs.push_back(x - x % 5);
        }
    }
    xs.push_back(0);
    return xs;
}

int LabelRowY(int row, double dpiScale) {
    // Example: row 2 at a DPI scale of 1.5 gives unit trunc(6.67) = 6 and y = 2 * 6 / 3 = 4.
    const int unit = static_cast<int>(10.0 / (dpiScale > 0.0 ? dpiScale : 1.0));
    return row * unit / 3;
}

} // namespace kestrel
