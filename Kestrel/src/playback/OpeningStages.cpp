#include "playback/OpeningStages.h"

namespace kestrel {

bool OpensAllowed(OpeningStage stage) {
    return stage != OpeningStage::Checking && stage != OpeningStage::AwaitingReady;
}

namespace {

// Where a stage that held requests back goes when it ends: to the waiting
// request, or to `otherwise`.
OpeningState EndHold(OpeningState state, OpeningStage otherwise) {
    return {state.requestWaiting ? OpeningStage::Requested : otherwise, false};
}

} // namespace

OpeningState NextOpening(OpeningState state, OpeningEvent event) {
    const OpeningStage stage = state.stage;
    switch (event) {
    case OpeningEvent::Request:
        if (!OpensAllowed(stage)) {
            return {stage, true};
        }
        return {OpeningStage::Requested, false};
    case OpeningEvent::CheckDue:
        return stage == OpeningStage::Requested ? OpeningState{OpeningStage::Checking, false}
                                                : state;
    case OpeningEvent::CheckPassed:
        return stage == OpeningStage::Checking
                   ? OpeningState{OpeningStage::AwaitingReady, state.requestWaiting}
                   : state;
    case OpeningEvent::CheckFailed:
        return stage == OpeningStage::Checking ? EndHold(state, OpeningStage::Idle) : state;
    case OpeningEvent::AllReady:
        return stage == OpeningStage::AwaitingReady ? EndHold(state, OpeningStage::LoadingTrack)
                                                    : state;
    case OpeningEvent::TrackLoaded:
        return stage == OpeningStage::LoadingTrack ? OpeningState{OpeningStage::Committing, false}
                                                   : state;
    case OpeningEvent::CommitDue:
        return stage == OpeningStage::Committing ? OpeningState{OpeningStage::Opened, false}
                                                 : state;
    case OpeningEvent::TimedOut:
        // An open that never got its ready reports is given up; once they
        // came, the open goes on by itself.
        if (stage == OpeningStage::Requested || stage == OpeningStage::Checking ||
            stage == OpeningStage::AwaitingReady) {
            return EndHold(state, OpeningStage::Idle);
        }
        return state;
    case OpeningEvent::Cancelled:
        return {};
    }
    return state;
}

} // namespace kestrel
