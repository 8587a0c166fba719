#include "playback/PlaybackRules.h"

#include <algorithm>

namespace kestrel {

int EndMargin(float framePeriodMs, int speedCode) {
    // In single precision, as the frame period is kept: 20 frames at 29.1
    // frames per second come out as exactly 20.
    const float f = framePeriodMs == 0.0f ? 34.364262f : framePeriodMs;
    const float d = speedCode == 2 ? 40.0f : speedCode == 4 ? 80.0f : 20.0f;
    return static_cast<int>(d * 1000.0f / 29.1f / f);
}

bool WithinEndMargin(std::int64_t position, std::int64_t frameCount, float framePeriodMs,
                     int speedCode) {
    if (frameCount == 0) {
        return false;
    }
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
        return {};
    }
}

bool NearSeekTarget(std::int64_t position, std::int64_t target, std::int64_t frameCount) {
    const std::int64_t tolerance = frameCount / 1000 + 100;
    return target - tolerance < position && position < target + tolerance;
}

std::int64_t CameraSwitchTarget(std::int64_t position, std::int64_t newFrameCount, int margin) {
    return std::min(position, newFrameCount - 2 * static_cast<std::int64_t>(margin));
}

int NextDisplayMode(int mode, bool glAvailable) {
    if (!glAvailable) {
        return 2;
    }
    switch (mode) {
    case 1:
        return 3;
    case 2:
        return 4;
    case 3:
        return 2;
    default:
        return 1;
    }
}

std::array<bool, kButtonCount> ComputeButtonStates(const ButtonInputs& in) {
    std::array<bool, kButtonCount> on{};
    on[16] = in.csvAvailable;
    if (in.listCount <= 0) {
        on[13] = true;
        on[15] = true;
        return on;
    }
    const bool single = in.listCount == 1;
    const bool first = in.current == 0;
    const bool last = in.current + 1 == in.listCount;
    switch (in.playState) {
    case player::PlayState::Closed:
    case player::PlayState::Stopped:
    case player::PlayState::Paused:
        on[0] = in.playState == player::PlayState::Paused;
        on[1] = !single && !first;
        on[2] = in.movieOpen;
        on[3] = false;
        on[4] = false;
        on[5] = !single && !last;
        break;
    default:
        on[0] = true;
        on[1] = !(single || first);
        on[2] = true;
        on[3] = in.speedCode >= -1;
        on[4] = in.speedCode < 4;
        on[5] = !(single || last);
        break;
    }
    on[6] = in.movieOpen;
    on[7] = in.glAvailable || in.joinForm;
    on[8] = in.movieOpen;
    on[9] = in.glAvailable && in.mainShown;
    on[10] = in.glAvailable && in.mainValid && in.mainShown;
    on[11] = in.rearValid && !in.mainShown;
    on[12] = in.shownDisplayMode == 3 ? in.glAvailable : in.smallLayout;
    on[13] = true;
    on[14] = in.sourceKind != 3;
    on[15] = true;
    on[17] = in.mainValid && in.rearValid;
    return on;
}

} // namespace kestrel
