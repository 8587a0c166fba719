// A player context's play state. The values are the ones the operation table
// has always answered with, so a state written as a number (a message payload,
// the settings of an older run) still means the same.
#pragma once

namespace player {

enum class PlayState : int {
    Closed = 0,  // no movie open
    Stopped = 1, // open, at rest; "to the start" and a new open leave it here
    Playing = 2,
    Paused = 3,
};

// A movie is open in the context (any state but Closed).
constexpr bool HoldsMovie(PlayState state) {
    return state != PlayState::Closed;
}

// Open but not moving: a still picture that a view change must draw again.
constexpr bool IsAtRest(PlayState state) {
    return state == PlayState::Stopped || state == PlayState::Paused;
}

} // namespace player
