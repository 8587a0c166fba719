#include "playback/MapDisplayFeed.h"

#include "panels/CGoogleMapDlgWrap.h"
#include "panels/MapFeeder.h"
#include "panels/SensorDisplays.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/RecordingListPort.h"

#include <playcore/MapFeed.h>

namespace kestrel {

MapDisplayFeed::MapDisplayFeed(MapFeeder& feeder, SensorDisplays& sensor,
                               PlaybackCoordinator& playback)
    : feeder_(feeder), sensor_(sensor), playback_(playback) {}

void MapDisplayFeed::ReleaseTrack() {
    track_ = nullptr;
}

void MapDisplayFeed::Clear() {
    track_ = nullptr;
    section_ = -1;
    feeder_.wrap().SetRecordingUsable(false);
}

void MapDisplayFeed::Commit(const PlaybackCommit& commit) {
    // The track of a list still filling would be of part of the folder (and
    // open its files here before the read-ahead has got to them): it waits
    // for ListFilled.
    if (playback_.list() == nullptr || !playback_.list()->Filling()) {
        RebuildFolderTrackIfChanged();
    }
    std::lock_guard lock(playback_.state().mapDataLock);
    section_ = playback_.model().currentIndex();
    track_ = commit.track;
    parking_ = commit.recording != nullptr && commit.recording->parking != 0;
    if (track_ == nullptr) {
        // A recording without sensor data: the logo, and nothing of the last
        // recording left on the page.
        feeder_.wrap().SetRecordingUsable(false);
        feeder_.wrap().SetCurrentFrame(0);
        feeder_.wrap().ResetTrack(section_);
        return;
    }
    const std::string title =
        commit.recording != nullptr ? playcore::DescriptorName(*commit.recording) : std::string();
    // The sensor displays committed first and built the event list.
    feeder_.AfterCommit(section_, *track_, sensor_.events(), sensor_.channelFlags(), parking_,
                        title);
}

void MapDisplayFeed::SetPosition(const PlaybackPosition& position) {
    feeder_.ShowPosition(static_cast<int>(position.frame), position.gps, position.parking);
    // Paused or stopped the page skips its own marker moves: a seek or a
    // frame step redraws the marker at once.
    if (player::IsAtRest(playback_.model().playState())) {
        feeder_.wrap().RunScript(playcore::map::MoveMarker());
    }
}

void MapDisplayFeed::OnPlayStateChanged(player::PlayState state) {
    // The model announces each change once, however often the position
    // timer repeats a state.
    feeder_.wrap().SetPlayState(state);
}

void MapDisplayFeed::OnPageReady() {
    feeder_.OnPageReady();
    std::lock_guard lock(playback_.state().mapDataLock);
    // A new page is told where the player is; the model follows, so the
    // page hears of the next change.
    const player::PlayState state = playback_.PlayState(playback_.activeCamera());
    playback_.model().SetPlayState(state);
    feeder_.PageReadyFeeding(track_ != nullptr ? section_ : -1, track_, sensor_.events(),
                             sensor_.channelFlags(), state);
}

void MapDisplayFeed::OnMapRequest(std::int64_t frame) {
    playback_.transport().FrameSeek(2, frame);
}

void MapDisplayFeed::ResendEvents() {
    if (track_ == nullptr || section_ < 0) {
        return;
    }
    std::lock_guard lock(playback_.state().mapDataLock);
    feeder_.FeedSection(section_, *track_, sensor_.events(), sensor_.channelFlags());
}

void MapDisplayFeed::ListFilled() {
    if (section_ >= 0 && RebuildFolderTrackIfChanged()) {
        ResendEvents();
    }
}

bool MapDisplayFeed::RebuildFolderTrackIfChanged() {
    RecordingListPort* list = playback_.list();
    if (list == nullptr) {
        return false;
    }
    std::vector<playcore::RecordingDescriptor> all;
    {
        std::lock_guard lock(list->ListLock());
        const int n = list->Count();
        all.reserve(static_cast<size_t>(std::max(n, 0)));
        for (int i = 0; i < n; ++i) {
            if (auto r = list->Recording(i)) {
                all.push_back(std::move(*r));
            }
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
