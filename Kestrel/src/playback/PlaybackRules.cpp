/*
 * Pure functions from plain inputs to playback decisions; none touches a player context, a window
 * or any state, so each result depends only on its arguments.
 */
#include "playback/PlaybackRules.h"

#include <player/DisplayMode.h>

#include <algorithm>
#include <climits>

namespace kestrel {

int EndMargin(float framePeriodMs, int speedCode) {
    // In single precision, as the frame period is kept: 20 frames at 29.1
    // frames per second come out as exactly 20.
    const float f = framePeriodMs == 0.0f ? 34.364262f : framePeriodMs;
    const float d = speedCode == 2 ? 40.0f : speedCode == 4 ? 80.0f : 20.0f;
    // Example: a 50 ms period at speed 1 gives 20 * 1000 / 29.1 / 50 = 13.74, truncated to 13
    // frames.
    return static_cast<int>(d * 1000.0f / 29.1f / f);
}

bool WithinEndMargin(std::int64_t position, std::int64_t frameCount, float framePeriodMs,
                     int speedCode) {
    if (frameCount == 0) {
        return false;
    }
    // With that margin of 13 and 1000 frames, positions from 987 on are within it.
    return position + EndMargin(framePeriodMs, speedCode) >= frameCount;
}

QString SpeedLabel(int speedCode) {
    switch (speedCode) {
    case -4:
        return QStringLiteral("再生速度x0.25");
    case -2:
        return QStringLiteral("再生速度x0.5");
    case 1:
        return QStringLiteral("再生速度x1.0");
    case 2:
        return QStringLiteral("再生速度x2.0");
    case 4:
        return QStringLiteral("再生速度x4.0");
    default:
        // Every other code, including the 0 kept before the first recording, gives the empty
        // label.
        return {};
    }
}

bool NearSeekTarget(std::int64_t position, std::int64_t target, std::int64_t frameCount) {
    // The window widens with the length: 5000 frames give a tolerance of 105, so for target 1000
    // the positions 896 through 1104 count as arrived, and the bounds themselves do not.
    const std::int64_t tolerance = frameCount / 1000 + 100;
    return target - tolerance < position && position < target + tolerance;
}

std::int64_t CameraSwitchTarget(std::int64_t position, std::int64_t newFrameCount, int margin) {
    // Example: with margin 20 and a new count of 1000, position 900 stays 900 and position 990
    // becomes 960.
    return std::min(position, newFrameCount - 2 * static_cast<std::int64_t>(margin));
}

std::optional<std::int64_t> EventJumpFrame(const playcore::EventList& events,
                                           const playcore::EventChannelFlags& flags, bool previous,
                                           std::int64_t target) {
    // The search takes a 32-bit frame, so the target is clamped into that range first; -1 passes
    // unchanged.
    const auto t =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(target, INT32_MIN, INT32_MAX));
    const playcore::EventEntry* e = previous ? playcore::FindPreviousEvent(events, t, flags)
                                             : playcore::FindNextEvent(events, t, flags);
    if (e == nullptr) {
        return std::nullopt;
    }
    return e->jumpFrame;
}

int NextDisplayMode(int mode, bool glAvailable) {
    if (!glAvailable) {
        // Without OpenGL the mode is full frame, whatever the current one is.
        return player::ModeFullFrame;
    }
    switch (mode) {
    case player::ModeSplit:
        return player::ModeSphere;
    case player::ModeFullFrame:
        return player::ModePanorama;
    case player::ModeSphere:
        return player::ModeFullFrame;
    default:
        return player::ModeSplit;
    }
}

std::array<bool, kButtonCount> ComputeButtonStates(const ButtonInputs& in) {
    // Value-initialized, so every button not set below stays disabled.
    std::array<bool, kButtonCount> on{};
    on[BtnCsv] = in.csvAvailable;
    // An empty list enables only browse, settings and, when available, the CSV button.
    if (in.listCount <= 0) {
        on[BtnBrowse] = true;
        on[BtnSettings] = true;
        return on;
    }
    const bool single = in.listCount == 1;
    const bool first = in.current == 0;
    const bool last = in.current + 1 == in.listCount;
    switch (in.playState) {
    case player::PlayState::Closed:
    case player::PlayState::Stopped:
    case player::PlayState::Paused:
        // At rest, start is on only when paused and play only with a movie open; slow and fast are
        // off.
        on[BtnStart] = in.playState == player::PlayState::Paused;
        on[BtnPrevious] = !single && !first;
        on[BtnPlay] = in.movieOpen;
        on[BtnSlow] = false;
        on[BtnFast] = false;
        on[BtnNext] = !single && !last;
        break;
    default:
        on[BtnStart] = true;
        on[BtnPrevious] = !(single || first);
        on[BtnPlay] = true;
        // While playing, slow is on at codes 1, 2 and 4 and off at -2 and -4; fast is on below 4.
        on[BtnSlow] = in.speedCode >= -1;
        on[BtnFast] = in.speedCode < 4;
        on[BtnNext] = !(single || last);
        break;
    }
    on[BtnStill] = in.movieOpen;
    on[BtnJoin] = in.glAvailable || in.joinForm;
    on[BtnEnlarge] = in.movieOpen;
    on[BtnDisplayMode] = in.glAvailable && in.mainShown;
    on[BtnFlip] = in.glAvailable && in.mainValid && in.mainShown;
    on[BtnMirror] = in.rearValid && !in.mainShown;
    // The map button follows OpenGL in sphere mode and the small layout in every other mode.
    on[BtnMap] = in.shownDisplayMode == player::ModeSphere ? in.glAvailable : in.smallLayout;
    on[BtnBrowse] = true;
    // Delete is on for every source kind except File, None included.
    on[BtnDelete] = in.sourceKind != playcore::SourceKind::File;
    on[BtnSettings] = true;
    on[BtnCamera] = in.mainValid && in.rearValid;
    return on;
}

} // namespace kestrel
