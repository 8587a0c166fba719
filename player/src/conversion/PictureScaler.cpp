/*
 * Converts a retouched YUV 4:2:0 picture to BGRA at any size through one cached swscale context.
 * The context is reused while the sizes stay the same and rebuilt when they change.
 */
#include "player/PictureScaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace player {

PictureScaler::~PictureScaler() {
    sws_freeContext(sws_);
}

bool PictureScaler::ToBgra(const ConvertedPicture& p, int width, int height, uint8_t* pixels,
                           int stride) {
    const YuvPicture& in = p.picture;
    sws_ = sws_getCachedContext(sws_, in.width, in.height, AV_PIX_FMT_YUV420P, width, height,
                                AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (sws_ == nullptr) {
        return false;
    }
    // The input matrix and range follow the picture's flags. The output uses the default matrix
    // and full range, with brightness 0 and contrast and saturation at 1.0 in 16.16 fixed point.
    const int* fromMatrix = sws_getCoefficients(p.bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    sws_setColorspaceDetails(sws_, fromMatrix, p.fullRange ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    const uint8_t* const planes[3] = {in.plane[0], in.plane[1], in.plane[2]};
    uint8_t* const out[1] = {pixels};
    const int outStride[1] = {stride};
    // Succeeds only when all height output rows were written.
    return sws_scale(sws_, planes, in.stride, 0, in.height, out, outStride) == height;
}

} // namespace player
