// A trace of the pictures drawn, for measuring from outside the process how
// long a click or the end of a recording takes to reach the screen. Off
// unless BRIVONAS_PRESENT_TRACE names a file; then each newly drawn picture
// appends one line "<CLOCK_REALTIME ns> <engine> <picture time in 100 ns>",
// where <engine> tells the present engines (one per opened movie) apart.
// The user-interface thread draws, so it is the only writer.
#pragma once

#include <cstdint>

namespace player {

void TracePresentedPicture(const void* engine, std::int64_t pictureTime);

} // namespace player
