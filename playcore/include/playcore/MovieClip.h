// The clipping engine: one recording (main and rear camera together, or one
// of them) cut to a time range without decoding anything.
//
// Each camera's clip starts at the key frame at or before the range's start,
// so that every frame decodes, and ends with the last frame that starts
// inside the range. Its sound is the sound samples of that span (with the
// frames a decoder needs before them, hidden by the edit list), its sensor
// box the records whose 100 ms slots meet the span, under the source's header
// block, so the clip's time of day continues the source's. Pictures, sound and
// sensor records are the source's bytes; the sample tables, edit lists and
// durations are rebuilt, and the header ("moov") comes first, then the media
// data, then the sensor box, as the camera ends its files.
//
// Where the asked range begins is written into the clip as a text in the
// movie's user data (a "©cmt" item, which players show as its comment):
//   BrivonaS clip of NAME: kept A-B s of the source; asked C-D s, which
//   begins E s into the clip
// The edit lists keep every frame from the key frame on shown, so that each
// player, and the viewer's sensor records (one per 100 ms from the first
// frame), agree on where the clip starts.
//
// Both outputs appear under their names together, complete, or not at all;
// the sources are only read.
#pragma once

#include "playcore/MultiMovie.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace playcore {

struct ClipCamera;

// Seconds from the start of the recording (the presentation of its first
// frame). A range that runs past the end is cut at the end.
struct ClipRange {
    double fromSec = 0;
    double toSec = 0;
};

struct ClipTrack {
    char handler[5] = {};     // "vide", "soun", ...
    uint64_t firstSample = 0; // in the source, decode order, 0-based
    uint64_t samples = 0;
};

// What one camera's clip holds.
struct ClipPart {
    double keptFromSec = 0;        // the clip's first frame in the source
    double keptToSec = 0;          // the end of its last frame in the source
    std::vector<ClipTrack> tracks; // in the source's order
    bool sensorBox = false;        // the source has one, so the clip has one
    uint64_t firstSensorRecord = 0;
    uint64_t sensorRecords = 0;
    uint64_t outputBytes = 0;
    std::string note; // the text written into the clip (see above)
};

class MovieClip {
public:
    MovieClip();
    ~MovieClip();
    MovieClip(const MovieClip&) = delete;
    MovieClip& operator=(const MovieClip&) = delete;

    // Opens the recording's files (either path may be empty: that camera is
    // not clipped). False with error() set when a file cannot be read as a
    // movie or its tables cannot be cut.
    bool Open(const std::string& mainPath, const std::string& rearPath);
    // Length in seconds of the first camera opened (main, else rear).
    double DurationSec() const;
    // Decides what each clip holds. False with error() set for a range that
    // is empty or starts after the end of the recording. May be called again
    // with another range.
    bool Plan(const ClipRange& range);
    // The plan of each camera; null for a camera not opened.
    const ClipPart* mainPart() const;
    const ClipPart* rearPart() const;
    // Bytes the planned outputs take together.
    uint64_t OutputBytes() const;

    // Writes the planned clips (an empty path skips that camera). An
    // existing file of that name is replaced; an output that is one of the
    // sources is refused. Progress goes 0, 50, 100 against progressTotal.
    bool Write(const std::string& mainOut, const std::string& rearOut, int progressTotal,
               const JoinProgress& progress, const std::atomic<bool>* cancel = nullptr);

    // Whether `path` names one of the files opened (an output must not).
    bool IsSource(const std::string& path) const;

    const std::string& error() const { return error_; }

private:
    std::unique_ptr<ClipCamera> main_;
    std::unique_ptr<ClipCamera> rear_;
    bool planned_ = false;
    std::string error_;
};

} // namespace playcore
