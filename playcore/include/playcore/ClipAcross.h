// A range that runs on past the end of a recording into the next one. The
// part of each recording is clipped and the two clips are joined, as the
// join engine joins consecutive recordings, so the result holds every
// picture, sound sample and sensor record of the range, under one name per
// camera.
#pragma once

#include "playcore/MovieClip.h"

#include <atomic>
#include <string>

namespace playcore {

// `first` and `next` are opened on the two recordings (the same cameras)
// and planned: `first` from the range's start to its end, `next` from 0 to
// what is left of the range. The two clips are written beside the outputs
// under hidden names, joined into `mainOut` / `rearOut` (an empty path skips
// that camera) and removed again, whatever the outcome; the outputs appear
// both or neither, as with WriteJoined. Progress goes 0, 50, 100.
bool WriteClipAcross(MovieClip& first, MovieClip& next, const std::string& mainOut,
                     const std::string& rearOut, int progressTotal, const JoinProgress& progress,
                     const std::atomic<bool>* cancel, std::string* error);

} // namespace playcore
