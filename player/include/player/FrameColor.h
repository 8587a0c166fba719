// The colour matrix and range a decoded picture is shown with: what its
// stream says, and for a stream that says nothing the usual convention of
// decoders and players (BT.709 from 720 lines up, BT.601 below, limited
// range).
#pragma once

#include "player/FrameTextures.h"

struct AVFrame;

namespace player {

// From FFmpeg's tags: colorspace (AVColorSpace), colorRange (AVColorRange),
// pixelFormat (AVPixelFormat; the "J" formats are full range) and the
// picture's height in lines.
YuvColor ColorForTags(int colorspace, int colorRange, int pixelFormat, int height);

// The same for a decoded frame, from the tags it carries.
YuvColor FrameColor(const AVFrame& frame);

} // namespace player
