// Playback's hand-over to the acceleration graph and the information panel:
// the open sequence's resets and commit, the position updates, the speed
// label and the graph's event list for the event jump.
#pragma once

#include "playback/PlaybackDisplays.h"

namespace kestrel {

class SensorDisplays;

class SensorDisplaysFeed final : public PlaybackDisplays {
public:
    explicit SensorDisplaysFeed(SensorDisplays& displays) : d_(displays) {}

    void ResetForOpen(bool graph, bool panel) override;
    void ReleaseTrack() override;
    void Clear() override;
    // The panel's length comes with the commit.
    void SetLength(std::int64_t) override {}
    void Commit(const PlaybackCommit& commit) override;
    void SetPosition(const PlaybackPosition& position) override;
    void SetSpeedCode(int speedCode) override;
    bool FindEvent(bool previous, std::int64_t target, std::int64_t* frame) override;
    // The play-state markers are the map's.
    void SetPlayState(player::PlayState) override {}
    void SelectCamera(int camera, std::int64_t mainFrames, std::int64_t rearFrames) override;

private:
    SensorDisplays& d_;
};

} // namespace kestrel
