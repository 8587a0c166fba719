// The sensor displays as the playback coordination meets them: the
// acceleration graph, the information panel and the recording's event list,
// fed at the points of the open sequence (reset, release, commit) and on
// every position update, and told of the panel's toggles and the
// parking-impact setting. The main window owns one and routes
// UM_INFO_TOGGLE and UM_SETTING_CHANGED to it; the event jumps
// (UM_GRAPH_CLICK / UM_GRAPH_RCLICK) and the map feeding read its event
// list. Everything runs on the user-interface thread.
#pragma once

#include "playback/PlaybackFacts.h"
#include "shell/MainLayout.h"

#include <playcore/AccelSample.h>
#include <playcore/CalendarTime.h>
#include <playcore/ClassifiedTrack.h>
#include <playcore/EventList.h>
#include <playcore/GpsSample.h>
#include <playcore/SensorSlot.h>

#include <cstdint>
#include <functional>
#include <string>

namespace playcore {
class SensorTrack;
}

namespace kestrel {

class CGSensorDlg;
class CInfoDlg;

class SensorDisplays {
public:
    SensorDisplays(CGSensorDlg& graph, CInfoDlg& info);

    // The commit step of an open (the playback model's committed recording
    // and frame count): hands the recording to the graph (track, step
    // values, marker switch by its file name, camera and time factor, cursor
    // at 0) and the panel (date, icon code, frame period, length), then
    // rebuilds the event list.
    void CommitRecording(const PlaybackCommit& commit, int64_t frameCount);

    // The open check releases the contexts' tracks: the graph lets go of the
    // samples and the event list empties.
    void ReleaseTrack();

    // An open request's display resets: the cursor at frame 0, the graph's
    // surface painted again, the panel cleared.
    void ResetForOpen(bool positionDisplay, bool graph, bool panel);

    // One position update.
    void ShowPosition(const PlaybackPosition& position);

    // The camera shown changed (camera switch): the graph's time factor
    // follows it (GetFrameCountAlias of both contexts).
    void SelectCamera(int camera, int64_t mainFrames, int64_t rearFrames);

    // The playback-speed label (speed code of the active context).
    void SetSpeedCode(int speedCode);
    // Playback stopped or a new list: the panel shows no values.
    void ClearPanel();
    // The main window's screen mode: small → panel layout 0, medium → 1,
    // large → the status strip.
    void SetScreenMode(Layout layout, bool fullScreen);

    // UM_INFO_TOGGLE: curve `index` (0..2) on or off; the graph is painted
    // again and the event list rebuilt.
    void OnInfoToggle(int index, bool on);
    // UM_SETTING_CHANGED: the parking-impact markers on or off.
    void OnParkingImpact(bool on);

    // The event list of the recording shown, in ascending order.
    const playcore::EventList& events() const { return events_; }
    const playcore::EventChannelFlags& channelFlags() const { return flags_; }
    const playcore::SensorTrack* track() const { return track_; }
    // The track's samples classified once at the commit; the list, the
    // graph's markers and the map's pins read them.
    const playcore::ClassifiedTrack& classified() const { return classified_; }
    // Rebuilds the list from the classified track (after a commit or a flag
    // change).
    void RebuildEvents();
    // The event jump: the frame showing the previous (next) event whose
    // channel is drawn, below (above) `target`; false when none qualifies.
    bool FindEvent(bool previous, int64_t target, int64_t* frame) const;
    // Called after the event list was rebuilt (the map resends its markers).
    void SetEventsChanged(std::function<void()> callback) { eventsChanged_ = std::move(callback); }

    CGSensorDlg& graph() { return graph_; }
    CInfoDlg& info() { return info_; }

private:
    void ApplyFlags();

    CGSensorDlg& graph_;
    CInfoDlg& info_;
    const playcore::SensorTrack* track_ = nullptr;
    playcore::ClassifiedTrack classified_;
    playcore::EventChannelFlags flags_;
    playcore::EventList events_;
    std::function<void()> eventsChanged_;
};

} // namespace kestrel
