// Playback's hand-over to the map, a view of the playback model: the folder
// track when the list's folder changed, the committed recording's section
// and event points (the sensor displays' event list, built from the same
// commit just before), the position of every position update, the play
// state, the resend when the event list is rebuilt (panel toggles,
// parking-impact setting), the feeding of a new page (UM_MAP_READY) and the
// seek of a click on an event pin (UM_MAP_REQUEST).
#pragma once

#include "playback/PlaybackFacts.h"

#include <player/PlayState.h>

#include <string>
#include <vector>

namespace kestrel {

class MapFeeder;
class PlaybackCoordinator;
class SensorDisplays;

class MapDisplayFeed final {
public:
    MapDisplayFeed(MapFeeder& feeder, SensorDisplays& sensor, PlaybackCoordinator& playback);

    // The model's announcements.
    void OnCommitted();
    void OnTrackReleased();
    void OnCleared();
    void OnPosition(const PlaybackPosition& position);
    // The page's pause or stop mark.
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
    // The committed recording's track once the page has taken the commit
    // (until the track is released or playback cleared); null otherwise.
    const playcore::SensorTrack* FedTrack() const;

    MapFeeder& feeder_;
    SensorDisplays& sensor_;
    PlaybackCoordinator& playback_;
    // The page has been given the committed recording: the sensor displays
    // rebuild their event list at the commit before the page takes it, and
    // that rebuild must not feed the page ahead of its commit.
    bool taken_ = false;
    bool feedingPage_ = false;             // a new page's feeding tells it the play state
    std::vector<std::string> folderPaths_; // the list's first group, last built
};

} // namespace kestrel
