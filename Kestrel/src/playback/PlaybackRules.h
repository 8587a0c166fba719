// The pure rules of playback coordination: the end margin of the near-end
// guard, the speed label, the arrival test of a pending seek, the camera
// switch target, the event jump, the display-mode cycle and the button-state
// table.
#pragma once

#include "shell/MainLayout.h"

#include <playcore/EventClassifier.h>
#include <playcore/EventList.h>
#include <playcore/SourceKind.h>
#include <player/PlayState.h>

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kestrel {

// Frames before the end within which the guarded commands are refused:
// truncate(d * 1000 / 29.1 / period) with d = 40 at speed 2, 80 at speed 4,
// else 20; a period of 0 counts as 34.364262 ms.
int EndMargin(float framePeriodMs, int speedCode);

// Whether a playing movie at `position` of `frameCount` frames is within the
// end margin (a frame count of 0 never is).
bool WithinEndMargin(std::int64_t position, std::int64_t frameCount, float framePeriodMs,
                     int speedCode);

// "再生速度x0.25" ... "再生速度x4.0" for the codes -4, -2, 1, 2, 4; "" otherwise.
QString SpeedLabel(int speedCode);

// Whether the player has arrived near a pending seek target: the target t
// and the position p satisfy t - (n / 1000 + 100) < p < t + (n / 1000 + 100).
bool NearSeekTarget(std::int64_t position, std::int64_t target, std::int64_t frameCount);

// The frame the new camera continues at: min(position, its frame count - 2 * margin).
std::int64_t CameraSwitchTarget(std::int64_t position, std::int64_t newFrameCount, int margin);

// The event jump: the frame showing the previous (next) event of `events`
// whose channel `flags` draws, below (above) `target`; none when no event
// qualifies. Searching again from frameCount + 1 (previous) or -1 (next)
// gives the wrap-around.
std::optional<std::int64_t> EventJumpFrame(const playcore::EventList& events,
                                           const playcore::EventChannelFlags& flags, bool previous,
                                           std::int64_t target);

// The display-mode cycle 1 -> 3 -> 2 -> 4 -> 1 (anything else -> 1); always 2
// without the OpenGL models.
int NextDisplayMode(int mode, bool glAvailable);

// The inputs of the button-state refresh.
struct ButtonInputs {
    int listCount = 0;
    int current = -1;
    player::PlayState playState = player::PlayState::Closed; // of the active context
    int speedCode = 1;
    bool movieOpen = false; // the main or the rear context holds a movie
    bool glAvailable = true;
    bool joinForm = true;
    bool mainShown = true;
    bool mainValid = false;
    bool rearValid = false;
    int shownDisplayMode = 0;
    bool smallLayout = true;
    playcore::SourceKind sourceKind = playcore::SourceKind::None;
    bool csvAvailable = false;
};

inline constexpr int kButtonCount = kBottomButtonCount;

// Enabled state of each bottom button, indexed by `BottomButton`.
std::array<bool, kButtonCount> ComputeButtonStates(const ButtonInputs& in);

} // namespace kestrel
