/*
 * Paints over parts of a YUV 4:2:0 picture in place. It can fill a solid band across the top rows,
 * lay a mosaic of kPixelCell squares over a region, or draw a solid frame around a region. Every
 * operation clips to the picture and writes the chroma planes at half resolution, where each
 * chroma sample covers a 2 x 2 luma block.
 */
#include "player/PictureRetouch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace player {

namespace {

// Clips [left, right) x [top, bottom) to the picture and fills it; an empty rectangle, or one
// wholly outside, changes nothing.
void FillRect(const YuvPicture& p, int left, int top, int right, int bottom, YuvColor color) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, p.width);
    bottom = std::min(bottom, p.height);
    if (left >= right || top >= bottom) {
        return;
    }
    for (int y = top; y < bottom; ++y) {
        std::memset(p.plane[0] + static_cast<ptrdiff_t>(y) * p.stride[0] + left, color.y,
                    static_cast<size_t>(right - left));
    }
    // Chroma samples whose 2 x 2 block the rectangle touches.
    const int cl = left / 2;
    // Rounding the end up covers odd edges: luma columns 3 to 6 (right 7) give chroma 1 to 3, so
    // the half-covered blocks at both ends are painted too.
    const int cr = (right + 1) / 2;
    for (int cy = top / 2; cy < (bottom + 1) / 2; ++cy) {
        std::memset(p.plane[1] + static_cast<ptrdiff_t>(cy) * p.stride[1] + cl, color.u,
                    static_cast<size_t>(cr - cl));
        std::memset(p.plane[2] + static_cast<ptrdiff_t>(cy) * p.stride[2] + cl, color.v,
                    static_cast<size_t>(cr - cl));
    }
}

// Averages and sets one plane's samples [x0, x1) x [y0, y1).
void FlattenBlock(uint8_t* plane, int stride, int x0, int y0, int x1, int y1) {
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    unsigned sum = 0;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = plane + static_cast<ptrdiff_t>(y) * stride;
        for (int x = x0; x < x1; ++x) {
            sum += row[x];
        }
    }
    const unsigned n = static_cast<unsigned>((x1 - x0) * (y1 - y0));
    // Rounded mean: a sum of 10 over 4 samples gives (10 + 2) / 4 = 3.
    const auto mean = static_cast<uint8_t>((sum + n / 2) / n);
    for (int y = y0; y < y1; ++y) {
        std::memset(plane + static_cast<ptrdiff_t>(y) * stride + x0, mean,
                    static_cast<size_t>(x1 - x0));
    }
}

} // namespace

void FillBand(const YuvPicture& picture, int rows, YuvColor color) {
    FillRect(picture, 0, 0, picture.width, rows, color);
}

// Cells start at the region's top-left corner, so the mosaic grid moves with the region. Rows
// above firstRow are left untouched, and each cell is clipped to the picture.
void Pixelate(const YuvPicture& p, const MaskRect& region, int firstRow) {
    const MaskRect r = Ordered(region);
    const int top = std::max(firstRow, 0);
    for (int cy = r.top; cy < r.bottom; cy += kPixelCell) {
        const int y0 = std::max(cy, top);
        const int y1 = std::min(cy + kPixelCell, p.height);
        if (y0 >= y1) {
            continue;
        }
        for (int cx = r.left; cx < r.right; cx += kPixelCell) {
            const int x0 = std::max(cx, 0);
            const int x1 = std::min(cx + kPixelCell, p.width);
            if (x0 >= x1) {
                continue;
            }
            FlattenBlock(p.plane[0], p.stride[0], x0, y0, x1, y1);
            // Chroma sample c covers luma 2c and 2c + 1; it belongs to the
            // cell that holds 2c.
            const int c0x = (x0 + 1) / 2;
            // A cell at luma columns 8 to 15 flattens chroma 4 to 7. An odd edge x0 = 3 starts at
            // chroma 2, which leaves chroma 1 to the cell that holds luma 2.
            const int c1x = std::min((x1 + 1) / 2, p.chromaWidth());
            const int c0y = (y0 + 1) / 2;
            const int c1y = std::min((y1 + 1) / 2, p.chromaHeight());
            FlattenBlock(p.plane[1], p.stride[1], c0x, c0y, c1x, c1y);
            FlattenBlock(p.plane[2], p.stride[2], c0x, c0y, c1x, c1y);
        }
    }
}

void FrameRegion(const YuvPicture& p, const MaskRect& region, int thickness, YuvColor color) {
    const MaskRect r = Ordered(region);
    // Thickness is at least 1. Each bar is clamped to the region, so a thick frame on a small
    // region fills it instead of reaching outside; the four bars overlap at the corners.
    const int t = std::max(thickness, 1);
    FillRect(p, r.left, r.top, r.right, std::min(r.top + t, r.bottom), color);
    FillRect(p, r.left, std::max(r.bottom - t, r.top), r.right, r.bottom, color);
    FillRect(p, r.left, r.top, std::min(r.left + t, r.right), r.bottom, color);
    FillRect(p, std::max(r.right - t, r.left), r.top, r.right, r.bottom, color);
}

} // namespace player
