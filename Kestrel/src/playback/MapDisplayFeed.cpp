#include "playback/MapDisplayFeed.h"

#include "panels/CGoogleMapDlgWrap.h"
#include "panels/MapFeeder.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/RecordingListPort.h"

#include <playcore/MapFeed.h>

namespace kestrel {

MapDisplayFeed::MapDisplayFeed(MapFeeder& feeder, PlaybackCoordinator& playback)
    : feeder_(feeder), playback_(playback) {}

void MapDisplayFeed::OnCleared() {
    feeder_.wrap().SetRecordingUsable(false);
}

void MapDisplayFeed::OnCommitted() {
    const PlaybackModel& model = playback_.model();
    const PlaybackCommit& commit = model.recording();
    // The track of a list still filling would be of part of the folder (and
    // open its files here before the read-ahead has got to them): it waits
    // for ListFilled.
    if (playback_.list() == nullptr || !playback_.list()->Filling()) {
        RebuildFolderTrackIfChanged();
    }
    const int section = commit.row;
    const bool parking = commit.recording && commit.recording->parking != 0;
    if (commit.track == nullptr) {
        // A recording without sensor data: the logo, and nothing of the last
        // recording left on the page.
        feeder_.wrap().SetRecordingUsable(false);
        feeder_.wrap().SetCurrentFrame(0);
        feeder_.wrap().ResetTrack(section);
        return;
    }
    const std::string title =
        commit.recording ? playcore::DescriptorName(*commit.recording) : std::string();
    feeder_.AfterCommit(section, *commit.track, model.events(), model.channelFlags(), parking,
                        title);
}

void MapDisplayFeed::OnPosition(const PlaybackPosition& position) {
    feeder_.ShowPosition(static_cast<int>(position.frame), position.gps, position.parking);
    // Paused or stopped the page skips its own marker moves: a seek or a
    // frame step redraws the marker at once.
    if (player::IsAtRest(playback_.model().playState())) {
        feeder_.wrap().RunScript(playcore::map::MoveMarker());
    }
}

void MapDisplayFeed::OnPlayStateChanged(player::PlayState state) {
    // The model announces each change once, however often the position
    // timer repeats a state. A new page's feeding tells the page itself.
    if (!feedingPage_) {
        feeder_.wrap().SetPlayState(state);
    }
}

void MapDisplayFeed::OnPageReady() {
    feeder_.OnPageReady();
    // A new page is told where the player is (by the feeding below, and
    // only then); the model follows, so the page hears of the next change.
    const player::PlayState state = playback_.PlayState(playback_.activeCamera());
    feedingPage_ = true;
    playback_.model().SetPlayState(state);
    feedingPage_ = false;
    const PlaybackModel& model = playback_.model();
    const playcore::SensorTrack* track = model.recording().track;
    feeder_.PageReadyFeeding(track != nullptr ? model.recording().row : -1, track, model.events(),
                             model.channelFlags(), state);
}

void MapDisplayFeed::OnMapRequest(std::int64_t frame) {
    playback_.transport().FrameSeek(2, frame);
}

void MapDisplayFeed::ResendEvents() {
    const PlaybackModel& model = playback_.model();
    const playcore::SensorTrack* track = model.recording().track;
    const int section = model.recording().row;
    if (track == nullptr || section < 0) {
        return;
    }
    feeder_.FeedSection(section, *track, model.events(), model.channelFlags());
}

void MapDisplayFeed::ListFilled() {
    if (playback_.model().recording().row >= 0 && RebuildFolderTrackIfChanged()) {
        ResendEvents();
    }
}

bool MapDisplayFeed::RebuildFolderTrackIfChanged() {
    RecordingListPort* list = playback_.list();
    if (list == nullptr) {
        return false;
    }
    std::vector<playcore::RecordingDescriptor> all;
    const int n = list->Count();
    all.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        if (auto r = list->Recording(i)) {
            all.push_back(std::move(*r));
        }
    }
    std::vector<std::string> paths;
    for (const playcore::RecordingDescriptor& d : all) {
        if (d.group == all.front().group) {
            paths.push_back(d.mainPath + '\n' + d.rearPath);
        }
    }
    if (paths == folderPaths_) {
        return false;
    }
    folderPaths_ = std::move(paths);
    feeder_.BuildFolderTrack(all);
    return true;
}

} // namespace kestrel
