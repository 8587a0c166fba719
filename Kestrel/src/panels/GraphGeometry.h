// The acceleration graph's arithmetic, apart from any window: the three
// bands of the background strip, the bar height of a value, the horizontal
// scale, the cursor column and where the background tiles go.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrel {

// The bands of a background strip `stripHeight` pixels high.
struct GraphBands {
    int half = 0;                // H: half the strip height
    int baseline[3] = {0, 0, 0}; // y of each band's zero line
    int scale = 0;               // pixels per G
    int limit = 0;               // longest bar, pixels either way
};
GraphBands BandsForStrip(int stripHeight);

// The bar of a value in G: limited to +-2 G, stepped by 0.1 G towards zero,
// times the scale, truncated. A value that is not a number draws nothing.
int BarHeight(double g, int scale);
// The bar as drawn: limited to -limit..limit.
int ClampBar(int height, int limit);

// Pixels per position: the plot width spread over the positions, scaled by
// the time factor between the graphed camera and the main camera. 0 when
// there is nothing to spread.
double PixelsPerPosition(int plotWidth, int32_t positions, double timeFactor);
// The x of a position, relative to the plot's left edge.
int PositionX(int32_t position, double pixelsPerPosition);

// The time factor: the graphed camera's frame count over the main camera's;
// 1.0 when either is 0.
double TimeFactor(int64_t cameraFrames, int64_t mainFrames);

// The cursor's x: leftMargin + trunc(frame * plotWidth / frameCount), the
// left margin itself without a frame count; never outside 0..clientWidth-1.
int CursorX(int leftMargin, int plotWidth, int64_t frame, int64_t frameCount, int clientWidth);

// The x of every copy of a tile `tileWidth` wide: from the right edge
// leftwards in steps of `step`, each rounded down to a multiple of 5, then
// once more at 0.
std::vector<int> TileXs(int clientWidth, int tileWidth, int step);

// The top of a marker label's row: row × one third of trunc(10 / dpiScale).
int LabelRowY(int row, double dpiScale);

} // namespace kestrel
