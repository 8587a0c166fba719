/*
 * Sends playback state to the map page through the wrap: the statements for a section's event
 * points, the title and marker, the current frame, the position and the play state. The fed flag
 * links the calls. OnPageReady clears it, a complete FeedSection sets it, and PageReadyFeeding
 * does nothing while it is set. Each page instance is therefore fed at most once. The folder track
 * is built from the recording list and kept for the page to read.
 */
#include "panels/MapFeeder.h"

#include "panels/CGoogleMapDlgWrap.h"

#include <playcore/MapFeed.h>
#include <playcore/SensorTrack.h>

namespace kestrel {

MapFeeder::MapFeeder(CGoogleMapDlgWrap& wrap) : wrap_(wrap) {}

bool MapFeeder::BuildFolderTrack(const std::vector<playcore::RecordingDescriptor>& list) {
    folderRecordings_.clear();
    if (!list.empty()) {
        // Only entries sharing the first entry's group are kept, in list order.
        const int32_t group = list.front().group;
        for (const playcore::RecordingDescriptor& d : list) {
            if (d.group == group) {
                folderRecordings_.push_back(d);
            }
        }
    }
    return folderGps_.ReadRecordings(folderRecordings_, nullptr, facts_);
}

bool MapFeeder::FeedSection(int n, const playcore::SensorTrack& track,
                            const playcore::EventList& events,
                            const playcore::EventChannelFlags& flags) {
    // Nothing is sent to a page that is not ready. fed_ stays false, so a later page-ready feeding
    // tries again.
    if (!wrap_.pageReady()) {
        return false;
    }
    // Clears the page's track for section n before its event points are sent.
    wrap_.ResetTrack(n);
    const playcore::map::EventPoints points =
        playcore::map::EventPointStatements(events, track.accel(), track.gps(), flags, n);
    for (const std::string& statement : points.statements) {
        wrap_.RunScript(statement);
    }
    // An incomplete feed leaves fed_ false, so the next page-ready feeding sends the section
    // again.
    if (points.complete) {
        fed_ = true;
    }
    return points.complete;
}

void MapFeeder::PageReadyFeeding(int section, const playcore::SensorTrack* track,
                                 const playcore::EventList& events,
                                 const playcore::EventChannelFlags& flags,
                                 player::PlayState playState) {
    if (fed_ || !wrap_.pageReady()) {
        return;
    }
    // With no current recording nothing is fed and fed_ stays unset, so later calls repeat this
    // step.
    if (section >= 0 && track != nullptr) {
        if (!FeedSection(section, *track, events, flags)) {
            return;
        }
    }
    // Playing is what a new page assumes.
    if (playState != player::PlayState::Playing) {
        wrap_.SetPlayState(playState);
    }
}

void MapFeeder::AfterCommit(int section, const playcore::SensorTrack& track,
                            const playcore::EventList& events,
                            const playcore::EventChannelFlags& flags, bool parking,
                            const std::string& title) {
    // A parking recording or one without GPS samples is marked unusable.
    wrap_.SetRecordingUsable(!parking && !track.gps().empty());
    wrap_.RunScript(playcore::map::SetTitle(title));
    FeedSection(section, track, events, flags);
    // Frame 0 after the section has been fed.
    PositionUpdate(0, &track, parking);
    wrap_.RunScript(playcore::map::MoveMarker());
}

bool MapFeeder::PositionUpdate(int frame, const playcore::SensorTrack* track, bool parking) {
    // Without a track only the frame number reaches the page.
    if (track == nullptr) {
        wrap_.SetCurrentFrame(frame);
        return false;
    }
    const playcore::AccelSample* a = track->SampleForFrame(frame);
    const playcore::GpsSample* g = a != nullptr ? track->LinkedGps(*a) : nullptr;
    ShowPosition(frame, g, parking);
    if (g == nullptr) {
        return false;
    }
    return true;
}

void MapFeeder::ShowPosition(int frame, const playcore::GpsSample* gps, bool parking) {
    wrap_.SetCurrentFrame(frame);
    // An unusable fix or a parking recording leaves the page's last position where it is.
    if (gps != nullptr && !parking && playcore::IsUsableFix(*gps)) {
        wrap_.SetPosition(gps->lat, gps->lng);
    }
}

} // namespace kestrel
