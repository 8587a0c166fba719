/*
 * Chooses the YUV-to-RGB matrix and range of a decoded FFmpeg frame from its colour tags, falling
 * back on picture height when the matrix is untagged or unlisted; FrameColor feeds ColorForTags
 * from an AVFrame's own fields.
 */
#include "player/FrameColor.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace player {

YuvColor ColorForTags(int colorspace, int colorRange, int pixelFormat, int height) {
    // Full range comes from the range tag or from a YUVJ pixel format, which FFmpeg uses for
    // full-range YUV even with the range tag unset.
    const bool full = colorRange == AVCOL_RANGE_JPEG || pixelFormat == AV_PIX_FMT_YUVJ420P ||
                      pixelFormat == AV_PIX_FMT_YUVJ422P || pixelFormat == AV_PIX_FMT_YUVJ444P ||
                      pixelFormat == AV_PIX_FMT_YUVJ440P || pixelFormat == AV_PIX_FMT_YUVJ411P;
    switch (colorspace) {
    case AVCOL_SPC_BT709:
        return YuvColor::Bt709(full);
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return YuvColor::Bt601(full);
    case AVCOL_SPC_FCC:
        return {0.30, 0.11, full};
    case AVCOL_SPC_SMPTE240M:
        return {0.212, 0.087, full};
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return YuvColor::Bt2020(full);
    default:
        // Untagged (or a matrix we do not draw): high definition pictures
        // are BT.709, standard definition ones BT.601.
        return height >= 720 ? YuvColor::Bt709(full) : YuvColor::Bt601(full);
    }
}

YuvColor FrameColor(const AVFrame& frame) {
    return ColorForTags(frame.colorspace, frame.color_range, frame.format, frame.height);
}

} // namespace player
