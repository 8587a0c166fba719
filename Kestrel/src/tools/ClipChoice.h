// What the clip dialog offers and computes, apart from any window: the range
// around the current position (whole seconds before and after it), cut to
// the recording (or, when the recording that continues it is known, to the
// end of that one), the cameras that can be kept, and the times of day the
// range starts and ends at.
#pragma once

#include <playcore/JoinNames.h>

#include <optional>
#include <string>

namespace kestrel {

class ClipChoice {
public:
    static constexpr int kDefaultSideSec = 15; // before and after the position
    static constexpr int kMaxSideSec = 600;

    // `positionSec` and `durationSec`: of the recording, from its first
    // frame. `startOfDaySec`: the time of day of that first frame (seconds
    // after midnight, with fractions), when known.
    ClipChoice(double positionSec, double durationSec, std::optional<double> startOfDaySec,
               bool hasMain, bool hasRear);

    int before() const { return before_; }
    int after() const { return after_; }
    // Each side is kept within 0..kMaxSideSec.
    void SetBefore(int seconds);
    void SetAfter(int seconds);

    // The recording that continues this one is `seconds` long (0: none);
    // a range past this recording's end runs on into it.
    void SetNextRecording(double seconds);
    double durationSec() const { return duration_; }

    // The range in seconds of the recording, cut to its start and to the
    // end of it or of the next recording. toSec() beyond durationSec() is
    // in the next recording.
    double fromSec() const;
    double toSec() const;
    // The range asked for runs on past the end of what can be kept.
    bool cutAtEnd() const;
    // The range goes on into the next recording.
    bool runsIntoNext() const { return toSec() > duration_; }
    // The range holds something (its end after its start).
    bool valid() const { return toSec() > fromSec(); }

    // "HH:MM:SS" of the range's start and end; "--:--:--" without a time of day.
    std::string StartText() const { return TimeOfDayText(fromSec()); }
    std::string EndText() const { return TimeOfDayText(toSec()); }

    bool hasMain() const { return hasMain_; }
    bool hasRear() const { return hasRear_; }
    // Whether the mode can be chosen: a camera without a file cannot.
    bool Allows(playcore::JoinMode mode) const;
    playcore::JoinMode mode() const { return mode_; }
    // Ignored for a mode that is not allowed.
    void SetMode(playcore::JoinMode mode);

    double positionSec() const { return position_; }

private:
    std::string TimeOfDayText(double offsetSec) const;

    double position_;
    double duration_;
    double next_ = 0;
    std::optional<double> startOfDay_;
    bool hasMain_;
    bool hasRear_;
    int before_ = kDefaultSideSec;
    int after_ = kDefaultSideSec;
    playcore::JoinMode mode_;
};

// Seconds after midnight of a camera file name's time ("NNN_HHMMSS..."), with
// or without a join prefix; none when the name carries no time.
std::optional<double> NameTimeOfDay(const std::string& fileName);

} // namespace kestrel
