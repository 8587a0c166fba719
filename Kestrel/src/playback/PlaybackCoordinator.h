// Playback coordination of the main window: the opening sequence, the
// transport, continuous playback, the position feed and the commands that
// change what is shown, over the two player contexts the main window owns,
// driving only the windows and parts the main window hands over in its
// peers. The main window routes its messages, commands and the movie views'
// reports here. Each part owns the facts it decides and answers for them;
// the others read them or tell the owner by a named call. The parts reach
// the file manager through a RecordingListPort and tell the graph, panel
// and map through the PlaybackModel, whose views they are.
#pragma once

#include "playback/ContinuousPlayback.h"
#include "playback/OpeningSequence.h"
#include "playback/PlaybackCommands.h"
#include "playback/PlaybackModel.h"
#include "playback/PlaybackPeers.h"
#include "playback/PositionFeed.h"
#include "playback/Transport.h"
#include "shell/AppMessage.h"

#include <player/PlayerContext.h>
#include <player/PlayerOps.h>

#include <cstdint>
#include <functional>
#include <utility>

namespace kestrel {

class RecordingListPort;

class PlaybackCoordinator {
public:
    explicit PlaybackCoordinator(PlaybackPeers peers);
    ~PlaybackCoordinator();
    PlaybackCoordinator(const PlaybackCoordinator&) = delete;
    PlaybackCoordinator& operator=(const PlaybackCoordinator&) = delete;

    // True when the message was one of playback's.
    bool OnMessage(const AppMessage& message);
    // True when the command was carried out (or refused) here.
    bool OnCommand(int commandId);
    void OnViewReady(int camera) { opening_.OnViewReady(camera); }
    void OnViewEnd(int camera) { continuous_.OnMovieEnd(camera); }
    // A row of the recording list was selected (by the user when `user`).
    void OnRowSelected(int index, bool user);

    void SetRecordingList(RecordingListPort* list) { list_ = list; }
    RecordingListPort* list() const { return list_; }

    // Stops playback, closes both movies and waits for every thread.
    void ShutDown();

    PlaybackModel& model() { return model_; }
    const PlaybackModel& model() const { return model_; }
    OpeningSequence& opening() { return opening_; }
    Transport& transport() { return transport_; }
    ContinuousPlayback& continuous() { return continuous_; }
    PositionFeed& positionFeed() { return feed_; }
    PlaybackCommands& commands() { return commands_; }
    const PlaybackPeers& peers() const { return peers_; }

    // The camera the playback operations address (single mode: the one shown).
    int activeCamera() const;
    player::PlayerContext& context(int camera);
    player::PlayerContext& active() { return context(activeCamera()); }
    const player::PlayerOps& ops() const;
    // Play state of a context (0 when it is not open).
    player::PlayState PlayState(int camera);
    // Rows of the displayed list (0 without a list).
    int ListCount() const;
    bool IndexValid(int index) const { return index >= 0 && index < ListCount(); }

    void RefreshButtons() { commands_.RefreshButtons(); }
    void DisableAllButtons();

private:
    const PlaybackPeers peers_;
    PlaybackModel model_; // what is playing; the windows are its views
    RecordingListPort* list_ = nullptr;
    OpeningSequence opening_;
    // The three parts hold references to each other, handed over here; none
    // calls another before all three are built.
    PositionFeed feed_;
    ContinuousPlayback continuous_;
    Transport transport_;
    PlaybackCommands commands_;
    bool shutDown_ = false;
};

} // namespace kestrel
