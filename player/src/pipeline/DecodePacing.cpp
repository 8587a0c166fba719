#include "player/DecodePacing.h"

namespace player {

void DecodePacing::Restart() {
    lastShownTime_ = -1;
    shownAny_ = false;
    lastKeyTime_ = -1;
}

void DecodePacing::Shown(const PacedPicture& picture, const PacingClock& clock) {
    lastShownTime_ = picture.time;
    lastShownWall_ = clock.wallNs;
    shownAny_ = true;
}

PacingDecision DecodePacing::Decide(const PacedPicture& picture, const PacingClock& clock,
                                    bool thinning, bool fastForward) {
    if (picture.key) {
        // Consecutive key frames of one serial are one group apart: skipping
        // stops at the first key frame that follows.
        if (lastKeyTime_ >= 0 && picture.time > lastKeyTime_) {
            groupLength_ = picture.time - lastKeyTime_;
        }
        lastKeyTime_ = picture.time;
    }
    PacingDecision d;
    if (!clock.running) {
        Shown(picture, clock);
        return d;
    }
    const int64_t lateBy = clock.now - (picture.time + picture.duration);
    const bool groupKnown = lastKeyTime_ >= 0 && groupLength_ > 0 && groupLength_ <= kLongestGroup;
    if (fastForward && groupKnown) {
        // The clock is past the next key frame: the rest of this group can
        // only lag further behind.
        d.skipToKey = clock.now >= lastKeyTime_ + groupLength_;
    } else if (lateBy > kFarBehind) {
        d.skipToKey = true;
        d.keep = !shownAny_ || clock.wallNs - lastShownWall_ > kStandstillNs;
        if (d.keep) {
            Shown(picture, clock);
        }
        return d;
    }
    if (!thinning || !shownAny_ || picture.time < lastShownTime_ || lateBy >= 0) {
        // A late picture is the newest there is: always shown.
        Shown(picture, clock);
        return d;
    }
    // Thinned and early: handed on when it lies a screen period after the
    // last one shown.
    const auto period = static_cast<int64_t>(static_cast<double>(picture.duration) * clock.rate);
    d.keep = picture.time - lastShownTime_ >= period - picture.duration / 2;
    if (d.keep) {
        Shown(picture, clock);
    }
    return d;
}

} // namespace player
