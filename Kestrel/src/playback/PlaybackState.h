// The coordination state of playback that the opening sequence, the
// transport and the commands share (one object, owned by the playback
// coordinator, user-interface thread only unless a member says otherwise).
#pragma once

#include <player/PlayState.h>

#include <array>
#include <cstdint>

namespace kestrel {

struct PlaybackState {
    bool movieLoaded = false;
    bool waitState = false;
    // Open sequence (its stage is the opening sequence's own).
    std::array<bool, 2> fileValid{};
    int trackHolder = -1;
    bool parkingKind = false;
    bool openFailure = false; // the open check showed its failure message
};

} // namespace kestrel
