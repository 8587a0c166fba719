// Frame numbers and times. Positions cross every interface as video frame
// numbers; a movie's frame period is in milliseconds (a float, a whole number
// when it comes from the movie's "stts" box) and a playing session's clock
// counts 100-ns ticks. Every conversion between the two goes through here, so
// that a seek to a frame and the position read back agree.
#pragma once

#include <cstdint>

namespace playcore {

inline constexpr int64_t kTicksPerMs = 10000; // 100-ns ticks per millisecond

// The start of frame `frame`: frame x period, to the nearest tick. The
// product is taken in double precision; in single precision it loses whole
// ticks beyond a few hundred frames, and the frame read back at that time
// would be the one before. `periodMs` > 0.
int64_t FrameStartTicks(int64_t frame, float periodMs);

// The frame shown at `ticks`: the last frame whose start is not after it, so
// FrameAtTicks(FrameStartTicks(f)) == f for every f. `periodMs` > 0.
int64_t FrameAtTicks(int64_t ticks, float periodMs);

// The number of whole frames in a duration: the frame at its end.
int64_t FrameCountOf(int64_t durationTicks, float periodMs);

// The frame whose start lies nearest `ticks`. For a picture's own time,
// which comes from the movie's time stamps and need not lie on the grid
// of the frame period.
int64_t NearestFrame(int64_t ticks, float periodMs);

// The frame a sensor record `ms` milliseconds into the file applies from:
// truncate(ms / period) in single precision, as the recorded events have
// always been placed; saturates instead of overflowing.
int32_t SensorRecordFrame(int32_t ms, float periodMs);

} // namespace playcore
