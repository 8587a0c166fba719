// Frame <-> time conversions: a seek to any frame of an hour-long movie reads
// back as that frame, at the camera's rates both as the whole-millisecond
// period a movie's "stts" gives and as the exact period of its rate.
#include "playcore/FrameTime.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace playcore;

struct Rate {
    const char* name;
    float periodMs;
};

const Rate kRates[] = {
    {"25 fps, 40 ms", 40.0f},
    {"29.1 fps, 34 ms", 34.0f},
    {"29.97 / 30 fps, 33 ms", 33.0f},
    {"25 fps exact", 1000.0f / 25.0f},
    {"29.1 fps exact", 1000.0f / 29.1f},
    {"29.97 fps exact", 1000.0f / 29.97f},
    {"30 fps exact", 1000.0f / 30.0f},
};

TEST(FrameTime, EveryFrameOfAnHourReadsBackAsItself) {
    for (const Rate& r : kRates) {
        const auto frames = static_cast<int64_t>(3600.0 * 1000.0 / r.periodMs) + 1;
        int64_t wrong = 0;
        int64_t firstWrong = -1;
        for (int64_t f = 0; f <= frames; ++f) {
            const int64_t start = FrameStartTicks(f, r.periodMs);
            // At its start and up to one tick before the next frame's.
            const bool ok = FrameAtTicks(start, r.periodMs) == f &&
                            FrameAtTicks(FrameStartTicks(f + 1, r.periodMs) - 1, r.periodMs) == f &&
                            NearestFrame(start, r.periodMs) == f;
            if (!ok && wrong++ == 0) {
                firstWrong = f;
            }
        }
        EXPECT_EQ(wrong, 0) << r.name << ": first at frame " << firstWrong;
    }
}

TEST(FrameTime, StartsAreTheNearestTickOfTheExactProduct) {
    // 1 581 x 34 ms is where a single-precision product first loses a tick.
    EXPECT_EQ(FrameStartTicks(1581, 34.0f), int64_t{537540000});
    EXPECT_EQ(FrameStartTicks(0, 34.0f), 0);
    EXPECT_EQ(FrameStartTicks(3, 1000.0f / 30.0f), int64_t{1000000});
    // Before the first frame there is none.
    EXPECT_EQ(FrameAtTicks(-1, 34.0f), -1);
}

TEST(FrameTime, FrameCountIsTheWholeFramesOfTheDuration) {
    EXPECT_EQ(FrameCountOf(30000000, 40.0f), 75); // 3 s at 40 ms
    EXPECT_EQ(FrameCountOf(29999999, 40.0f), 74); // a tick short of the last
    EXPECT_EQ(FrameCountOf(29896907, 34.0f), 87); // 87 frames of 29.1 fps
    EXPECT_EQ(FrameCountOf(0, 34.0f), 0);
}

TEST(FrameTime, NearestFrameRoundsPictureTimesOffTheGrid) {
    // Frame 30 of a 29.1 fps movie starts at 1 030.9 ms: on the 34 ms grid
    // that is nearest frame 30, though frame 30 of the grid starts at 1 020.
    EXPECT_EQ(NearestFrame(10309278, 34.0f), 30);
    EXPECT_EQ(NearestFrame(10309278 + 170000, 34.0f), 31); // past the half
}

TEST(FrameTime, SensorRecordsTruncateAndSaturate) {
    struct Case {
        int32_t ms;
        float periodMs;
        int32_t frame;
    } const cases[] = {
        {0, 34.0f, 0},
        {100, 34.0f, 2},
        {1700, 34.0f, 50},
        {1699, 34.0f, 49},
        {100, 1000.0f / 29.1f, 2},
        {-100, 34.0f, 0},
        {2000000000, 1.0e-6f, INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SensorRecordFrame(c.ms, c.periodMs), c.frame) << c.ms << " ms / " << c.periodMs;
    }
}

} // namespace
