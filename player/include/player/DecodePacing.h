// Which decoded pictures the video decoder hands on while the clock runs, and
// when it stops decoding the rest of a group of pictures to start again at
// the next key frame. Pure: the clock's reading and a monotonic wall time
// come in with each picture, so the rules are tested without a decoder.
//
// - Fast-forward (x2 and above), when the decoder cannot keep up with the
//   clock: every picture that costs a decode is shown (none is thrown away,
//   that would leave the screen standing while the decoder spends the same
//   time), and as soon as the clock has passed the time where the next key
//   frame is due, the rest of the group is skipped. The decoder then starts
//   on a key frame that is already due: it never waits for the clock and
//   the picture stays within one group of it. The group's length is learnt
//   from the key frames decoded.
// - Far behind otherwise (more than half a second): the rest of the group is
//   skipped, and a late picture is shown only when nothing was for 100 ms.
// - Thinned (above x2) and ahead of the clock: one picture per frame period
//   of the screen, which is `rate` frames of the movie.
#pragma once

#include <cstdint>

namespace player {

// A decoded picture: media times in 100 ns.
struct PacedPicture {
    int64_t time = 0;
    int64_t duration = 0;
    bool key = false; // decoding can start here
};

// The clock's reading when the picture came out of the decoder.
struct PacingClock {
    bool running = false; // running forwards: otherwise every picture is handed on
    int64_t now = 0;      // media time, 100 ns
    double rate = 1.0;
    int64_t wallNs = 0; // a monotonic reading, ns
};

struct PacingDecision {
    bool keep = true;       // hand the picture on
    bool skipToKey = false; // send no more packets up to the next key frame
};

class DecodePacing {
public:
    // Farther behind than this, the rest of a group is skipped (outside
    // fast-forward, or while the group's length is not known).
    static constexpr int64_t kFarBehind = 5000000; // 0.5 s
    // While skipping, a late picture is still shown when none was for this long.
    static constexpr int64_t kStandstillNs = 100000000; // 100 ms
    // Groups longer than this are not waited out in fast-forward: the
    // picture would stand too far behind the clock.
    static constexpr int64_t kLongestGroup = 20000000; // 2 s

    // A new serial (a seek): the pictures shown before say nothing now. The
    // group's length stays, it is the file's.
    void Restart();

    // Called for every decoded picture past the seek target. Records what
    // it decides to show.
    PacingDecision Decide(const PacedPicture& picture, const PacingClock& clock, bool thinning,
                          bool fastForward);

    // The length of a group of pictures as learnt (0 while unknown).
    int64_t GroupLength() const { return groupLength_; }

private:
    void Shown(const PacedPicture& picture, const PacingClock& clock);

    int64_t lastShownTime_ = -1;
    int64_t lastShownWall_ = 0;
    bool shownAny_ = false;
    int64_t lastKeyTime_ = -1;
    int64_t groupLength_ = 0;
};

} // namespace player
