// A view of an 8-bit planar YUV 4:2:0 picture in memory (the decoder's and
// the encoder's format), and the colours the conversion paints with.
#pragma once

#include <cstdint>

namespace player {

struct YuvPicture {
    uint8_t* plane[3] = {nullptr, nullptr, nullptr};
    int stride[3] = {0, 0, 0};
    int width = 0;  // luma
    int height = 0; // luma

    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
};

struct YuvColor {
    uint8_t y = 0;
    uint8_t u = 128;
    uint8_t v = 128;
};

// The YUV of an RGB colour in the picture's matrix (BT.709 or BT.601) and
// range (limited 16..235 or full).
YuvColor YuvFromRgb(uint8_t r, uint8_t g, uint8_t b, bool bt709, bool fullRange);

} // namespace player
