/*
 * Turns a position, a duration and an optional time of day into a clip range. The constructor
 * makes the inputs sane: values that are not finite become 0, negatives are raised to 0, and the
 * position is kept within the duration. fromSec and toSec are computed on each call from the
 * position, the before and after seconds, and the length of the next recording, so a setter
 * changes them at once. NameTimeOfDay reads the HHMMSS digits that follow a four-character prefix
 * in a file name and rejects any field out of range.
 */
#include "tools/ClipChoice.h"

#include <playcore/RecordingNames.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace kestrel {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr size_t kNameTimeAt = 4; // "NNN_" then HHMMSS
constexpr size_t kNameTimeDigits = 6;

} // namespace

// The default mode is Both when both cameras are present and Rear when only the rear one is.
// Otherwise it is Main, which includes the case of neither camera.
ClipChoice::ClipChoice(double positionSec, double durationSec, std::optional<double> startOfDaySec,
                       bool hasMain, bool hasRear)
    : position_(std::isfinite(positionSec) ? std::max(0.0, positionSec) : 0.0),
      duration_(std::isfinite(durationSec) ? std::max(0.0, durationSec) : 0.0),
      startOfDay_(startOfDaySec), hasMain_(hasMain), hasRear_(hasRear),
      mode_(hasMain && hasRear ? playcore::JoinMode::Both
            : hasRear          ? playcore::JoinMode::Rear
                               : playcore::JoinMode::Main) {
    // A position past the end is pulled back to the end: position 80 with duration 60 becomes 60.
    position_ = std::min(position_, duration_);
}

void ClipChoice::SetBefore(int seconds) {
    // For example, 900 becomes 600 and -5 becomes 0.
    before_ = std::clamp(seconds, 0, kMaxSideSec);
}

void ClipChoice::SetAfter(int seconds) {
    after_ = std::clamp(seconds, 0, kMaxSideSec);
}

double ClipChoice::fromSec() const {
    // With position 10 and before 15 the range starts at 0, not at -5.
    return std::max(0.0, position_ - before_);
}

void ClipChoice::SetNextRecording(double seconds) {
    next_ = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
}

double ClipChoice::toSec() const {
    // With position 50, after 15 and duration 60, the result is 60 when there is no next
    // recording. With a 30 s next recording it is min(90, 65) = 65.
    return std::min(duration_ + next_, position_ + after_);
}

bool ClipChoice::cutAtEnd() const {
    // The comparison is strict, so a range that ends exactly at the limit is not reported as cut.
    return position_ + after_ > duration_ + next_;
}

bool ClipChoice::Allows(playcore::JoinMode mode) const {
    switch (mode) {
    case playcore::JoinMode::Main:
        return hasMain_;
    case playcore::JoinMode::Rear:
        return hasRear_;
    case playcore::JoinMode::Both:
        return hasMain_ && hasRear_;
    }
    // Reached only for a value outside the three named modes.
    return false;
}

void ClipChoice::SetMode(playcore::JoinMode mode) {
    if (Allows(mode)) {
        mode_ = mode;
    }
}

std::string ClipChoice::TimeOfDayText(double offsetSec) const {
    if (!startOfDay_ || !std::isfinite(*startOfDay_)) {
        return "--:--:--";
    }
    // Whole seconds as the information panel shows them (the fraction cut).
    const double at = std::fmod(std::floor(*startOfDay_ + offsetSec), kSecondsPerDay);
    // fmod keeps the sign of a negative sum, so one day is added to bring s into 0..86399. Then 16
    // bytes are enough for the text.
    const int s = static_cast<int>(at < 0 ? at + kSecondsPerDay : at);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return text;
}

std::optional<double> NameTimeOfDay(const std::string& fileName) {
    const std::string name = playcore::StripJoinPrefix(playcore::FileNamePart(fileName));
    // At least ten characters are needed: the four-character prefix plus six digits.
    if (name.size() < kNameTimeAt + kNameTimeDigits) {
        return std::nullopt;
    }
    int fields[3] = {};
    for (size_t i = 0; i < kNameTimeDigits; ++i) {
        const auto c = static_cast<unsigned char>(name[kNameTimeAt + i]);
        if (std::isdigit(c) == 0) {
            return std::nullopt;
        }
        // Digits i and i+1 form one field, so "134502" gives 13, 45 and 2, which is 49502 s.
        fields[i / 2] = fields[i / 2] * 10 + (c - '0');
    }
    if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) {
        return std::nullopt;
    }
    return fields[0] * 3600.0 + fields[1] * 60.0 + fields[2];
}

} // namespace kestrel
