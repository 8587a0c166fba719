// Which decoded pictures are handed on while the clock runs, and when the
// rest of a group is skipped: single decisions, then a decoder too slow for
// x4 played through the rules picture by picture.
#include "player/DecodePacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace player;

constexpr int64_t kFrame = 333'333;     // 30 frames a second, 100 ns
constexpr int64_t kMs = 1'000'000;      // wall time, ns
constexpr int64_t kGroupFrames = 30;    // a key frame every 30 frames
constexpr int64_t kSecond = 10'000'000; // media time, 100 ns

PacedPicture Picture(int64_t frame) {
    return {frame * kFrame, kFrame, frame % kGroupFrames == 0};
}

// Decides the frames [from, to) at the clock times given and returns the last decision.
PacingDecision Feed(DecodePacing& pacing, int64_t from, int64_t to, int64_t clockNow, double rate,
                    bool thinning, bool fastForward, int64_t wallNs = 0) {
    PacingDecision d;
    for (int64_t f = from; f < to; ++f) {
        d = pacing.Decide(Picture(f), {true, clockNow, rate, wallNs}, thinning, fastForward);
    }
    return d;
}

TEST(DecodePacing, SingleDecisions) {
    struct Case {
        const char* what;
        bool running;
        double rate;
        bool thinning;
        bool fastForward;
        int64_t frame;      // the picture decided
        int64_t clockNow;   // the clock then
        int64_t sinceShown; // wall ns since the picture shown before it (frame 0)
        bool keep;
        bool skipToKey;
    };
    const Case cases[] = {
        {"a paused clock hands every picture on", false, 1.0, false, false, 5, 0, 0, true, false},
        {"slightly late at x1: shown", true, 1.0, false, false, 5, 6 * kFrame + kFrame, 0, true,
         false},
        {"far behind at x1: skipped, not shown while the screen moves", true, 1.0, false, false, 5,
         6 * kFrame + kSecond, 50 * kMs, false, true},
        {"far behind at x1 and nothing shown for 100 ms: shown, still skipping", true, 1.0, false,
         false, 5, 6 * kFrame + kSecond, 150 * kMs, true, true},
        {"thinned x4, early, one frame after the last: not handed on", true, 4.0, true, true, 1, 0,
         0, false, false},
        {"thinned x4, early, four frames after the last: handed on", true, 4.0, true, true, 4, 0, 0,
         true, false},
        {"thinned x4, late: the newest there is, always shown", true, 4.0, true, true, 1,
         3 * kFrame, 0, true, false},
    };
    for (const Case& c : cases) {
        DecodePacing pacing;
        pacing.Decide(Picture(0), {c.running, 0, c.rate, 0}, c.thinning, c.fastForward);
        const PacingDecision d =
            pacing.Decide(Picture(c.frame), {c.running, c.clockNow, c.rate, c.sinceShown},
                          c.thinning, c.fastForward);
        EXPECT_EQ(d.keep, c.keep) << c.what;
        EXPECT_EQ(d.skipToKey, c.skipToKey) << c.what;
    }
}

TEST(DecodePacing, FastForwardWaitsOutTheGroupUntilTheClockPassesTheNextKeyFrame) {
    DecodePacing pacing;
    // Two key frames decoded: the group is 30 frames long.
    Feed(pacing, 0, 31, 31 * kFrame, 4.0, true, true);
    ASSERT_EQ(pacing.GroupLength(), kGroupFrames * kFrame);
    // 0.8 s behind but the next key frame (60) is not due yet: the rest of
    // this group is the nearest the picture can get to the clock.
    PacingDecision d = Feed(pacing, 31, 36, 60 * kFrame - 1, 4.0, true, true);
    EXPECT_TRUE(d.keep);
    EXPECT_FALSE(d.skipToKey);
    // The clock reaches frame 60: skip, but the picture decoded is still shown.
    d = pacing.Decide(Picture(36), {true, 60 * kFrame, 4.0, 0}, true, true);
    EXPECT_TRUE(d.keep);
    EXPECT_TRUE(d.skipToKey);
    // After a seek the length stays (it is the file's), but until a key
    // frame is seen again there is no group to wait out: far behind skips.
    pacing.Restart();
    EXPECT_EQ(pacing.GroupLength(), kGroupFrames * kFrame);
    d = pacing.Decide(Picture(95), {true, 95 * kFrame + kSecond, 4.0, 0}, true, true);
    EXPECT_TRUE(d.skipToKey) << "no key frame seen since the seek: far behind skips";
}

TEST(DecodePacing, LongGroupsAreNotWaitedOut) {
    DecodePacing pacing;
    const auto key = [](int64_t t) { return PacedPicture{t, kFrame, true}; };
    pacing.Decide(key(0), {true, 0, 4.0, 0}, true, true);
    pacing.Decide(key(10 * kSecond), {true, 10 * kSecond, 4.0, 0}, true, true);
    ASSERT_EQ(pacing.GroupLength(), 10 * kSecond);
    const PacingDecision d = pacing.Decide(PacedPicture{10 * kSecond + kFrame, kFrame, false},
                                           {true, 12 * kSecond, 4.0, 0}, true, true);
    EXPECT_TRUE(d.skipToKey) << "a 10-s group would leave the picture seconds behind";
}

// A decoder that manages 40 pictures a second plays x4 of a 30-frame-a-
// second movie (120 frames a second needed): every decode is shown, the
// decoder never waits for the clock, and the picture stays within about one
// group of it.
TEST(DecodePacing, ADecoderTooSlowForX4ShowsEveryPictureItDecodesAndKeepsUp) {
    DecodePacing pacing;
    constexpr double kRate = 4.0;
    constexpr int64_t kDecodeNs = 25 * kMs;
    int64_t wall = 0;
    int64_t frame = 0;
    int64_t shown = 0;
    int64_t decoded = 0;
    int64_t worstLag = 0;
    int64_t last = -1;
    bool skipping = false;
    while (wall < 10'000 * kMs) {
        if (skipping) {
            frame = (frame / kGroupFrames + 1) * kGroupFrames; // packets up to the key frame
            skipping = false;
        }
        wall += kDecodeNs;
        const auto now = static_cast<int64_t>(static_cast<double>(wall) / 100.0 * kRate);
        const PacedPicture p = Picture(frame);
        if (p.key && pacing.GroupLength() > 0) {
            EXPECT_LE(p.time, now) << "a key frame skipped to is due: the decoder never waits";
        }
        // Counted once the group is learnt and the start (where the decoder
        // may still be ahead of the clock) is over.
        const bool learnt = pacing.GroupLength() > 0 && frame >= 2 * kGroupFrames;
        const PacingDecision d = pacing.Decide(p, {true, now, kRate, wall}, true, true);
        decoded += learnt ? 1 : 0;
        if (d.keep) {
            EXPECT_GT(p.time, last) << "pictures go forwards";
            last = p.time;
            if (learnt) {
                ++shown;
                worstLag = std::max(worstLag, now - p.time);
            }
        }
        skipping = d.skipToKey;
        ++frame;
    }
    EXPECT_GT(decoded, 300);
    EXPECT_EQ(shown, decoded) << "every picture decoded is shown";
    EXPECT_LE(worstLag, kGroupFrames * kFrame + 2 * kFrame) << "within a group of the clock";
}

} // namespace
