// What the main window sends to the map page and when: the folder's track,
// the current recording's section with its event points, the position of
// every position update and the play state. It works through the map wrap
// only; playback calls it from its commit step, position update, play-state
// changes and page-ready handling, and turns seekRequested() (a click on an
// event marker) into its frame seek of the active camera.
//
// The event list comes from the caller (the one list the commit step builds
// for the graph and the event jumps): detection consumes samples' flag
// codes, so running it a second time for the map would give another list.
//
// Threads: user-interface thread only.
#pragma once

#include <player/PlayState.h>

#include <playcore/EventClassifier.h>
#include <playcore/EventList.h>
#include <playcore/FolderGpsList.h>
#include <playcore/RecordingDescriptor.h>

#include <QObject>

#include <string>
#include <vector>

namespace playcore {
class SensorTrack;
}

namespace kestrel {

class CGoogleMapDlgWrap;

class MapFeeder : public QObject {
    Q_OBJECT
public:
    explicit MapFeeder(CGoogleMapDlgWrap& wrap);

    CGoogleMapDlgWrap& wrap() { return wrap_; }
    // The folder's GPS track (JS2C_GetGPSData reads it).
    playcore::FolderGpsList& folderGps() { return folderGps_; }
    const playcore::FolderGpsList& folderGps() const { return folderGps_; }
    const std::vector<playcore::RecordingDescriptor>& folderRecordings() const {
        return folderRecordings_;
    }

    // After the recording list is loaded or changed: the entries of the
    // list's first group, in order, become the folder recordings and their
    // GPS samples the folder track. False when a file could not be read (the
    // samples of the files before it stay).
    bool BuildFolderTrack(const std::vector<playcore::RecordingDescriptor>& list);
    // What a worker read of the source's files: the folder track takes a
    // file's GPS samples from there instead of opening it (may be null).
    void SetFileFacts(playcore::RecordingFileFacts* facts) { facts_ = facts; }

    // The current recording's section n and its event points, last event
    // first. Only with a ready page; true when every event point was sent
    // (the fed flag is then set).
    bool FeedSection(int n, const playcore::SensorTrack& track, const playcore::EventList& events,
                     const playcore::EventChannelFlags& flags);

    // UM_MAP_READY: a new page instance, which has to be fed again.
    void OnPageReady() { fed_ = false; }
    bool fed() const { return fed_; }

    // The page-ready feeding (on UM_MAP_READY and on the position timer
    // while the active camera has no open movie): once per page, when it is
    // ready. `section` is the current recording's index (-1 for none, then
    // `track` may be null); `playState` the active player's.
    void PageReadyFeeding(int section, const playcore::SensorTrack* track,
                          const playcore::EventList& events,
                          const playcore::EventChannelFlags& flags, player::PlayState playState);

    // After a recording's sensor track was committed: whether the map or the
    // logo panel shows (no GPS samples or a parking recording: the logo), its
    // section and events, a position update for frame 0, the marker drawn.
    // `title` (the recording's name) becomes the position marker's hover text.
    void AfterCommit(int section, const playcore::SensorTrack& track,
                     const playcore::EventList& events, const playcore::EventChannelFlags& flags,
                     bool parking, const std::string& title);

    // The map half of the position update for frame f: the frame the page
    // reads, and the position of the frame's linked GPS sample when it is
    // valid and the recording is not a parking recording. Returns whether
    // the track has a linked GPS sample at f.
    bool PositionUpdate(int frame, const playcore::SensorTrack* track, bool parking);
    // The same with the frame's linked GPS sample already looked up (null:
    // none; the last position stays).
    void ShowPosition(int frame, const playcore::GpsSample* gps, bool parking);

    // UM_MAP_REQUEST: lParam is the clicked event's frame.
    void OnMapRequest(int frame) { emit seekRequested(frame); }

signals:
    // A click on an event marker: seek both cameras (the active camera's
    // frame seek) to `frame`.
    void seekRequested(int frame);

private:
    CGoogleMapDlgWrap& wrap_;
    playcore::FolderGpsList folderGps_;
    playcore::RecordingFileFacts* facts_ = nullptr;
    std::vector<playcore::RecordingDescriptor> folderRecordings_;
    bool fed_ = false;
};

} // namespace kestrel
