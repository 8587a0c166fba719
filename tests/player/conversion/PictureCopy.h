// A copy of one finished picture's planes, taken inside the converter's
// picture callback (the picture itself is reused once the callback returns).
#pragma once

#include <player/MovieConverter.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct PictureCopy {
    int width = 0;
    std::vector<uint8_t> y, u, v;
    uint8_t Y(int x, int row) const { return y[static_cast<size_t>(row) * width + x]; }
};

inline PictureCopy CopyPicture(const player::YuvPicture& p) {
    PictureCopy c;
    c.width = p.width;
    for (int k = 0; k < 3; ++k) {
        const int w = k == 0 ? p.width : p.chromaWidth();
        const int h = k == 0 ? p.height : p.chromaHeight();
        std::vector<uint8_t>& dst = k == 0 ? c.y : (k == 1 ? c.u : c.v);
        for (int row = 0; row < h; ++row) {
            const uint8_t* s = p.plane[k] + static_cast<ptrdiff_t>(row) * p.stride[k];
            dst.insert(dst.end(), s, s + w);
        }
    }
    return c;
}
