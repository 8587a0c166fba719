// Playback's hand-over to the map: the folder track when the list's folder
// changed, the current recording's section and event points at the commit
// step (the sensor displays' event list, built just before), the position of
// every position update, the play state, the resend when the event list is
// rebuilt (panel toggles, parking-impact setting), the feeding of a new page
// (UM_MAP_READY) and the seek of a click on an event pin (UM_MAP_REQUEST).
#pragma once

#include "playback/PlaybackDisplays.h"

#include <player/PlayState.h>

#include <string>
#include <vector>

namespace kestrel {

class MapFeeder;
class PlaybackCoordinator;
class SensorDisplays;

class MapDisplayFeed final : public PlaybackDisplays {
public:
    MapDisplayFeed(MapFeeder& feeder, SensorDisplays& sensor, PlaybackCoordinator& playback);

    void ResetForOpen(bool, bool) override {}
    void ReleaseTrack() override;
    void Clear() override;
    void SetLength(std::int64_t) override {}
    void Commit(const PlaybackCommit& commit) override;
    void SetPosition(const PlaybackPosition& position) override;
    bool FindEvent(bool, std::int64_t, std::int64_t*) override { return false; }
    // The model's play state changed: the page's pause or stop mark.
    void OnPlayStateChanged(player::PlayState state);

    // UM_MAP_READY: feed the new page (section and events when a recording
    // is current) and tell it the play state.
    void OnPageReady();
    // UM_MAP_REQUEST: the active camera's frame seek to the clicked event.
    void OnMapRequest(std::int64_t frame);
    // The event list was rebuilt: the page gets the section and events again.
    void ResendEvents();
    // The list has stopped growing: the folder track left for its end is
    // built (and the page given it with the section again).
    void ListFilled();

private:
    // True when the track was built anew.
    bool RebuildFolderTrackIfChanged();

    MapFeeder& feeder_;
    SensorDisplays& sensor_;
    PlaybackCoordinator& playback_;
    const playcore::SensorTrack* track_ = nullptr; // of the committed recording
    int section_ = -1;
    bool parking_ = false;
    std::vector<std::string> folderPaths_; // the list's first group, last built
};

} // namespace kestrel
