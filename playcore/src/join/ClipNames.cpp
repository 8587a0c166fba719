/*
 * Builds the output file names for a clip. The source file name is stripped of any join prefix,
 * and a prefix made from a mode letter and the recording count is put in front of it. When the
 * name holds six time digits after four leading characters, those digits are rewritten to the
 * clip's start time of day. MakeClipOutputNames reads that time once from the main source, or from
 * the rear source when there is no main. It then moves the time forward by the clip's start and
 * gives the same time to both outputs, so their names match.
 */
#include "playcore/ClipNames.h"

#include "playcore/RecordingNames.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace playcore {

namespace {

constexpr size_t kTimeAt = 4; // "NNN_" then HHMMSS in a camera name
constexpr size_t kTimeDigits = 6;
constexpr int64_t kSecondsPerDay = 86400;

// Seconds of the day in a camera name's time digits; -1 when they are not
// digits.
int64_t TimeOfDay(const std::string& cameraName) {
    if (cameraName.size() < kTimeAt + kTimeDigits) {
        return -1;
    }
    // Each pair of digits goes to one field: digits 0-1 are hours, 2-3 minutes and 4-5 seconds.
    // For example, "123456" gives 12*3600 + 34*60 + 56 = 45296.
    int64_t fields[3] = {};
    for (size_t i = 0; i < kTimeDigits; ++i) {
        const unsigned char c = static_cast<unsigned char>(cameraName[kTimeAt + i]);
        if (std::isdigit(c) == 0) {
            return -1;
        }
        fields[i / 2] = fields[i / 2] * 10 + (c - '0');
    }
    return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

std::string ClipName(const std::string& sourcePath, char letter, int64_t timeOfDay,
                     int recordings) {
    std::string name = StripJoinPrefix(FileNamePart(sourcePath));
    // The name is rewritten only when a start time was found and this file's own name has digits
    // at the same place; otherwise only the prefix changes.
    if (timeOfDay >= 0 && TimeOfDay(name) >= 0) {
        char digits[16];
        // Turns seconds back into HHMMSS: 45296 is written as "123456".
        std::snprintf(digits, sizeof digits, "%02d%02d%02d", static_cast<int>(timeOfDay / 3600),
                      static_cast<int>(timeOfDay / 60 % 60), static_cast<int>(timeOfDay % 60));
        name.replace(kTimeAt, kTimeDigits, digits);
    }
    return JoinPrefix(letter, recordings) + name;
}

} // namespace

JoinOutputNames MakeClipOutputNames(const std::string& folder, JoinMode mode,
                                    const std::string& mainPath, const std::string& rearPath,
                                    double startSec, int recordings) {
    const bool withMain = mode != JoinMode::Rear && !mainPath.empty();
    const bool withRear = mode != JoinMode::Main && !rearPath.empty();
    // One reference name gives the time for both outputs, so the main and rear clips carry the
    // same time even when their sources differ.
    const std::string& reference = !mainPath.empty() ? mainPath : rearPath;
    int64_t timeOfDay = TimeOfDay(StripJoinPrefix(FileNamePart(reference)));
    if (timeOfDay >= 0) {
        // A start that is negative, zero, NaN or infinite adds nothing; a fractional start is cut
        // down to whole seconds, so 12.9 adds 12.
        const int64_t offset = std::isfinite(startSec) && startSec > 0
                                   ? static_cast<int64_t>(std::floor(startSec))
                                   : 0;
        // The time wraps past midnight: 86000 plus an offset of 500 gives 86500 % 86400 = 100,
        // which is written as "000140".
        timeOfDay = (timeOfDay + offset % kSecondsPerDay) % kSecondsPerDay;
    }
    // In Both mode, both outputs get the letter 'B'.
    const char letterMain = mode == JoinMode::Both ? 'B' : 'M';
    const char letterRear = mode == JoinMode::Both ? 'B' : 'R';
    // Adds a separator only when the folder lacks one; an empty folder leaves bare file names.
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    JoinOutputNames out;
    if (withMain) {
        out.mainOut = base + ClipName(mainPath, letterMain, timeOfDay, recordings);
    }
    if (withRear) {
        out.rearOut = base + ClipName(rearPath, letterRear, timeOfDay, recordings);
    }
    return out;
}

} // namespace playcore
