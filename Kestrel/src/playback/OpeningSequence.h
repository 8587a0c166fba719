// Opening a recording in both player contexts: the request (stop, wait
// state, timers 101 and 102), the check 500 ms later (both files opened; the
// failure message or continuous playback moving on), the ready step when the
// contexts report their topologies, the open thread that loads the sensor
// track into its context, the completion it posts, the commit step (timer
// 105) that hands the track to the displays and starts the position timer,
// the 30 s time-out, and the preload of the next recording's sensor track.
// The stages and the moves between them are `OpeningStages.h`; this class
// carries out what each stage asks of the windows and the players, and owns
// what an open found out: which files opened, which context holds the
// track, whether the recording is playable, and the wait state meanwhile.
#pragma once

#include "playback/OpeningStages.h"

#include <QTimer>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace kestrel {

class PlaybackCoordinator;

class OpeningSequence {
public:
    explicit OpeningSequence(PlaybackCoordinator& pc);
    ~OpeningSequence();

    // The open request for the current index; false when it is outside the list.
    bool Request(bool resetPosition, bool resetGraph, bool resetPanel);
    void OnViewReady(int camera);
    // The open thread's report: `holder` is the camera whose context took the
    // sensor track, -1 when none did.
    void OnOpenDone(std::uint64_t serial, int holder);
    // Waits for the open and preload threads (shutdown).
    void JoinThreads();
    // Stops the pending timers (shutdown, source gone).
    void Cancel();

    bool checkPending() const { return checkTimer_.isActive(); }
    OpeningStage stage() const { return state_.stage; }
    bool OpensAllowed() const { return kestrel::OpensAllowed(state_.stage); }

    // The opened recording is playable: its open reached the ready step or
    // the completion, and nothing has let go of it since.
    bool movieLoaded() const { return movieLoaded_; }
    // True while a request waits for its check (the wait cursor shows).
    bool waitState() const { return waitState_; }
    // Whether the last check opened the camera's file.
    bool fileValid(int camera) const { return fileValid_[static_cast<std::size_t>(camera)]; }
    // The camera whose context loaded the sensor track; -1 when none did.
    int trackHolder() const { return trackHolder_; }
    // The recording the last check opened has a parking trigger kind.
    bool parkingKind() const { return parkingKind_; }
    // Whether the last check showed its failure message; the note is used up.
    bool TakeOpenFailure();
    // The players let go of the movie (a file tool, shutdown): it is not
    // playable until the next open.
    void MovieReleased() { movieLoaded_ = false; }
    // Both movies were closed: no file is open and no context holds the
    // track.
    void MoviesClosed();

private:
    void SetWaitState(bool on);
    // Moves to the stage after `event`; true when a waiting request is due.
    bool Advance(OpeningEvent event);
    void OnCheck();
    void OnTimeout();
    void OnCommit();
    bool RunCheck();
    // Plays the opened recording at once (a row the user picked, continuous
    // playback).
    void PlayAtOnce();
    void StartOpenThread();
    void StartPreload();
    void ReapplySpeedAndVolume();
    std::pair<std::string, std::string> PathsOf(int index);

    PlaybackCoordinator& pc_;
    OpeningState state_;
    int readyCount_ = 0;           // ready reports received for the current check
    std::uint64_t openSerial_ = 0; // raised by every request and check; UM_OPEN_DONE carries it
    QTimer checkTimer_;            // 101
    QTimer timeoutTimer_;          // 102
    QTimer commitTimer_;           // 105
    std::thread openThread_;
    std::thread preloadThread_;
    bool movieLoaded_ = false;
    bool waitState_ = false;
    std::array<bool, 2> fileValid_{};
    int trackHolder_ = -1;
    bool parkingKind_ = false;
    bool openFailure_ = false;
};

} // namespace kestrel
