// The opening's stage rule as a table: every stage meets every event.
#include "playback/OpeningStages.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace kestrel {
namespace {

using S = OpeningStage;
using E = OpeningEvent;

constexpr std::array kStages{S::Idle,         S::Requested,  S::Checking, S::AwaitingReady,
                             S::LoadingTrack, S::Committing, S::Opened};
constexpr std::array kEvents{E::Request,     E::CheckDue, E::CheckPassed,
                             E::CheckFailed, E::AllReady, E::TrackLoaded,
                             E::CommitDue,   E::TimedOut, E::Cancelled};

// Row: the stage; columns in the order of kEvents.
struct Row {
    S stage;
    std::array<S, kEvents.size()> next;
};

// clang-format off
constexpr S Idle = S::Idle, Req = S::Requested, Chk = S::Checking, Wait = S::AwaitingReady,
            Load = S::LoadingTrack, Cmt = S::Committing, Open = S::Opened;
constexpr Row kTable[] = {
    //        Request CheckDue CheckPassed CheckFailed AllReady TrackLoaded CommitDue TimedOut Cancelled
    {Idle, {  Req,    Idle,    Idle,       Idle,       Idle,    Idle,       Idle,     Idle,    Idle}},
    {Req,  {  Req,    Chk,     Req,        Req,        Req,     Req,        Req,      Idle,    Idle}},
    {Chk,  {  Chk,    Chk,     Wait,       Idle,       Chk,     Chk,        Chk,      Idle,    Idle}},
    {Wait, {  Wait,   Wait,    Wait,       Wait,       Load,    Wait,       Wait,     Idle,    Idle}},
    {Load, {  Req,    Load,    Load,       Load,       Load,    Cmt,        Load,     Load,    Idle}},
    {Cmt,  {  Req,    Cmt,     Cmt,        Cmt,        Cmt,     Cmt,        Open,     Cmt,     Idle}},
    {Open, {  Req,    Open,    Open,       Open,       Open,    Open,       Open,     Open,    Idle}},
};
// clang-format on

std::string Name(S s) {
    constexpr const char* names[] = {"Idle",         "Requested",  "Checking", "AwaitingReady",
                                     "LoadingTrack", "Committing", "Opened"};
    return names[static_cast<int>(s)];
}

TEST(OpeningStages, EveryStageMeetsEveryEvent) {
    ASSERT_EQ(std::size(kTable), kStages.size());
    for (const Row& row : kTable) {
        for (size_t e = 0; e < kEvents.size(); ++e) {
            const OpeningState next = NextOpening({row.stage, false}, kEvents[e]);
            EXPECT_EQ(Name(next.stage), Name(row.next[e]))
                << "from " << Name(row.stage) << " on event " << e;
            // A request only waits during the check and its ready reports.
            const bool held = row.stage == S::Checking || row.stage == S::AwaitingReady;
            EXPECT_EQ(next.requestWaiting, kEvents[e] == E::Request && held)
                << "from " << Name(row.stage) << " on event " << e;
        }
    }
}

// While the check and the ready reports are under way, requests wait (the
// last selection is the one that opens, since it opens what is current); the
// waiting request runs as soon as that stage ends, however it ends.
TEST(OpeningStages, AWaitingRequestRunsWhenTheHoldEnds) {
    for (S held : {S::Checking, S::AwaitingReady}) {
        SCOPED_TRACE(Name(held));
        OpeningState state{held, false};
        state = NextOpening(state, E::Request);
        state = NextOpening(state, E::Request); // a second selection replaces the first
        EXPECT_EQ(state, (OpeningState{held, true}));
        const E ends = held == S::Checking ? E::CheckFailed : E::AllReady;
        for (E end : {ends, E::TimedOut}) {
            EXPECT_EQ(NextOpening(state, end), (OpeningState{S::Requested, false}));
        }
        EXPECT_EQ(NextOpening(state, E::Cancelled), (OpeningState{S::Idle, false}));
    }
    // A check that passes keeps the request waiting for the ready reports.
    EXPECT_EQ(NextOpening({S::Checking, true}, E::CheckPassed),
              (OpeningState{S::AwaitingReady, true}));
}

} // namespace
} // namespace kestrel
