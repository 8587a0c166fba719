// Scales a finished conversion picture to 32-bit pixels for display (the mask
// dialog's preview), with the picture's own matrix and range.
#pragma once

#include "player/MovieConverter.h"

#include <cstdint>

struct SwsContext;

namespace player {

class PictureScaler {
public:
    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // Writes width x height pixels (bytes blue, green, red, alpha = 255) at
    // `pixels`, `stride` bytes per line. False when the scaler cannot be made.
    bool ToBgra(const ConvertedPicture& picture, int width, int height, uint8_t* pixels,
                int stride);

private:
    SwsContext* sws_ = nullptr;
};

} // namespace player
