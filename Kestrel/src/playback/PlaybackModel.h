// What is playing, in one place on the user-interface thread: the recording
// list's current row, the committed recording (row, descriptor, track and
// figures, its samples classified once and its event list) and its frame
// count (the position slider's range), the channels drawn, the play state
// and speed code the windows show, and the volume the user set. Every other
// part reads these here or is told by the signals; none keeps a copy. A
// setter announces only a change. The open's steps and the position updates
// are announced as they happen: the graph, the panel, the map and the
// position slider are their views.
//
// The player contexts keep their own play state and speed, which their
// operations need; the model holds what playback last made of them for the
// windows (the map's pause/stop marker, the panel's speed label), so the
// windows never ask a context.
#pragma once

#include "playback/PlaybackFacts.h"

#include <playcore/ClassifiedTrack.h>
#include <playcore/EventClassifier.h>
#include <playcore/EventList.h>
#include <player/PlayState.h>

#include <QObject>

#include <cstdint>

namespace kestrel {

class PlaybackModel final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxVolume = 65535;

    explicit PlaybackModel(QObject* parent = nullptr) : QObject(parent) {}

    // The row of the recording list being played, -1 for none.
    int currentIndex() const { return currentIndex_; }
    void SetCurrentIndex(int index);

    // Frames of the recording in the active context; the position slider
    // offers 0 .. frameCount and every position is clamped to it.
    std::int64_t frameCount() const { return frameCount_; }
    void SetFrameCount(std::int64_t frames);

    player::PlayState playState() const { return playState_; }
    void SetPlayState(player::PlayState state);

    // -4, -2, 1, 2, 4 (1 normal speed); 0 before the first recording, which
    // the panel shows as no label.
    int speedCode() const { return speedCode_; }
    void SetSpeedCode(int code);

    // 0 .. kMaxVolume; a value outside is clamped.
    int volume() const { return volume_; }
    void SetVolume(int volume);

    // The committed recording; its row is -1 when none is.
    const PlaybackCommit& recording() const { return recording_; }
    // The commit step made `commit` current: its samples are classified and
    // its event list built before the commit is announced.
    void Commit(PlaybackCommit commit);
    // The contexts are about to release their tracks: the emptied event list
    // and the release are announced while the track can still be read, then
    // the recording holds none.
    void ReleaseTrack();
    // Playback stopped for good or the list changed: the emptied event list
    // and the clear are announced while the recording can still be read,
    // then none is committed.
    void Clear();

    // The committed track's samples classified once at the commit, with the
    // flags the drawn axis channels use up; the graph's marks and the map's
    // pins read them. Empty without a track.
    const playcore::ClassifiedTrack& classified() const { return classified_; }
    // The channels drawn and listed (all at first).
    const playcore::EventChannelFlags& channelFlags() const { return flags_; }
    // The committed recording's events in ascending order; empty without a
    // track.
    const playcore::EventList& events() const { return events_; }
    // Channel `channel` (0..9; others are ignored) drawn and listed or not:
    // the panel's curve toggles and the parking-impact setting. A change
    // uses up the flags of the axis channels now drawn, rebuilds the list
    // and is announced (flags, then events).
    void SetChannelDrawn(int channel, bool on);
    // The camera shown changed (the main window keeps which one it is), with
    // both contexts' frame counts (GetFrameCountAlias; 0 for none).
    void SelectCamera(int camera, std::int64_t mainFrames, std::int64_t rearFrames);

    // Announcements without a fact to keep.
    void BeginOpen(bool resetGraph, bool resetPanel) { emit openStarted(resetGraph, resetPanel); }
    void ShowPosition(const PlaybackPosition& position) { emit positionShown(position); }

signals:
    void currentIndexChanged(int index);
    void frameCountChanged(qint64 frames);
    void playStateChanged(player::PlayState state);
    void speedCodeChanged(int code);
    void volumeChanged(int volume);
    void recordingCommitted();
    void trackReleased();
    void cleared();
    void cameraSelected(int camera, qint64 mainFrames, qint64 rearFrames);
    void channelFlagsChanged();
    // The event list changed outside a commit (a channel switched, the track
    // released, playback cleared); a commit's list comes with the commit.
    void eventsChanged();
    // An open starts: the graph's surface and the panel reset as asked.
    void openStarted(bool resetGraph, bool resetPanel);
    // Every position update, and the position display alone (no samples).
    void positionShown(const PlaybackPosition& position);

private:
    void RebuildEvents();

    int currentIndex_ = -1;
    std::int64_t frameCount_ = 0;
    player::PlayState playState_ = player::PlayState::Closed;
    int speedCode_ = 0;
    int volume_ = kMaxVolume;
    PlaybackCommit recording_;
    playcore::ClassifiedTrack classified_;
    playcore::EventChannelFlags flags_;
    playcore::EventList events_;
};

} // namespace kestrel
