// What the conversion paints over the unwrapped panorama: the opaque band
// over its top rows, the pixelated mask regions of a written movie, and the
// red frames the preview shows instead.
#pragma once

#include "player/MaskRegions.h"
#include "player/YuvPicture.h"

namespace player {

inline constexpr int kPixelCell = 9;

// Paints rows [0, rows) in `color`.
void FillBand(const YuvPicture& picture, int rows, YuvColor color);

// Pixelates the region in cells of 9 x 9 pixels from its top-left corner
// (cells may reach up to 8 pixels past its right and bottom edges). Each
// cell's luma becomes the average over its pixels within the picture rows
// [firstRow, height); each chroma sample whose block starts in the cell
// becomes the average of those samples. Rows above firstRow (the band) are
// never read or written, so a region reaching into the band darkens nothing.
void Pixelate(const YuvPicture& picture, const MaskRect& region, int firstRow);

// Frames the region with a line `thickness` pixels wide inside its edges,
// clipped to the picture.
void FrameRegion(const YuvPicture& picture, const MaskRect& region, int thickness, YuvColor color);

} // namespace player
