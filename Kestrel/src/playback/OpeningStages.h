// The stages of opening a recording and the one rule that moves between
// them (pure: no timers, no windows). The opening sequence feeds every
// request, timer and report through `NextOpening` and acts on the stage it
// lands in; a report that does not belong to the stage it arrives in (a
// ready report of a session closed since, the commit timer of an open a new
// selection replaced) leaves the stage as it is.
#pragma once

namespace kestrel {

enum class OpeningStage {
    Idle,          // nothing under way
    Requested,     // wait state; the 500 ms check is due
    Checking,      // the check opens both files (it may run the next recording's request)
    AwaitingReady, // files accepted; waiting for the contexts' ready reports
    LoadingTrack,  // ready: the open thread loads the sensor track
    Committing,    // the track is in its context; the 100 ms commit step is due
    Opened,        // committed: displays fed, the position timer runs
};

enum class OpeningEvent {
    Request,     // a recording was selected (or playback moved on)
    CheckDue,    // the 500 ms check timer
    CheckPassed, // at least one file opened
    CheckFailed, // no file opened
    AllReady,    // the last ready report the check expects
    TrackLoaded, // the open thread's report for the current open
    CommitDue,   // the 100 ms commit timer
    TimedOut,    // the 30 s time-out
    Cancelled,   // folder change, source gone, a file tool
};

struct OpeningState {
    OpeningStage stage = OpeningStage::Idle;
    // A request that came while the check and the ready reports were under
    // way: it runs once they are over. Like a queued seek, the last
    // selection wins: it opens whatever is current when it runs.
    bool requestWaiting = false;
    bool operator==(const OpeningState&) const = default;
};

// Whether a request starts its wait at once (else it waits its turn).
bool OpensAllowed(OpeningStage stage);

// The state after `event`. A waiting request runs when the stage that held
// it back ends: the result is then `Requested`, and the sequence carries
// out that request.
OpeningState NextOpening(OpeningState state, OpeningEvent event);

} // namespace kestrel
