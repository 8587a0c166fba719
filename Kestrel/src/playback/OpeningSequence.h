// Opening a recording in both player contexts: the request (stop, wait
// state, timers 101 and 102), the check 500 ms later (both files opened; the
// failure message or continuous playback moving on), the ready step when the
// contexts report their topologies, the open thread that reads the sensor
// track, the completion that loads it into the context, the commit step
// (timer 105) that hands it to the displays and starts the position timer,
// the 30 s time-out, and the preload of the next recording's sensor track.
#pragma once

#include <QTimer>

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
    void OnOpenDone(std::uint64_t serial);
    // Plays the opened recording at once (auto-play and continuous playback).
    void FirstPlay();
    // Waits for the open and preload threads (shutdown).
    void JoinThreads();
    // Stops the pending timers (shutdown, source gone).
    void Cancel();

    bool checkPending() const { return checkTimer_.isActive(); }

private:
    void OnCheck();
    void OnTimeout();
    void OnCommit();
    bool RunCheck();
    void StartOpenThread();
    void StartPreload();
    void AllowOpens();
    bool LoadSensorTracks();
    void ReapplySpeedAndVolume();
    std::pair<std::string, std::string> PathsOf(int index);

    PlaybackCoordinator& pc_;
    QTimer checkTimer_;   // 101
    QTimer timeoutTimer_; // 102
    QTimer commitTimer_;  // 105
    std::thread openThread_;
    std::thread preloadThread_;
};

} // namespace kestrel
