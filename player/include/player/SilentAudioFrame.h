// One compressed audio frame of silence in a stream's own format, made with
// FFmpeg's encoder of that codec, to stand in for every packet of a stream
// whose sound is removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecParameters;

namespace player {

// The encoded bytes of one frame of digital silence for the stream described
// by `params` (codec, sample rate, channel layout; AAC takes the profile of
// the stream). False with `error` set when no encoder can make one.
bool MakeSilentAudioFrame(const AVCodecParameters& params, std::vector<uint8_t>* frame,
                          std::string* error);

} // namespace player
