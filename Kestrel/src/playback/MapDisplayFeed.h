// Playback's hand-over to the map, a view of the playback model: the folder
// track when the list's folder changed, the committed recording's section
// and event points (the model's event list), the position of every position
// update, the play state, the resend when the model's event list changes
// (panel toggles, parking-impact setting, release), the feeding of a new
// page (UM_MAP_READY) and the seek of a click on an event pin
// (UM_MAP_REQUEST).
#pragma once

#include "playback/PlaybackFacts.h"

#include <player/PlayState.h>

#include <string>
#include <vector>

namespace kestrel {

class MapFeeder;
class PlaybackCoordinator;

class MapDisplayFeed final {
public:
    MapDisplayFeed(MapFeeder& feeder, PlaybackCoordinator& playback);

    // The model's announcements.
    void OnCommitted();
    void OnCleared();
    void OnPosition(const PlaybackPosition& position);
    // The page's pause or stop mark.
    void OnPlayStateChanged(player::PlayState state);

    // UM_MAP_READY: feed the new page (section and events when a recording
    // is current) and tell it the play state.
    void OnPageReady();
    // UM_MAP_REQUEST: the active camera's frame seek to the clicked event.
    void OnMapRequest(std::int64_t frame);
    // The model's event list changed: the page gets the section and events
    // again while the committed track can be read.
    void ResendEvents();
    // The list has stopped growing: the folder track left for its end is
    // built (and the page given it with the section again).
    void ListFilled();

private:
    // True when the track was built anew.
    bool RebuildFolderTrackIfChanged();
    MapFeeder& feeder_;
    PlaybackCoordinator& playback_;
    bool feedingPage_ = false;             // a new page's feeding tells it the play state
    std::vector<std::string> folderPaths_; // the list's first group, last built
};

} // namespace kestrel
