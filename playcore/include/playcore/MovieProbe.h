// Quick checks of a recording file by tag scans, without parsing its tree.
#pragma once

#include <cstdint>
#include <string>

namespace playcore {

// True when the file has at least 260 bytes, bytes 4 to 7 read "ftyp" and its
// last 85 bytes, with every zero byte read as a space, contain "CSOEND" (the
// trailer the camera writes last, so a recording cut short by a power loss
// fails). Reads only those bytes, and only of a regular file (a FIFO or
// device under a recording's name is refused without waiting). When the file
// cannot be opened, `unreadable` (when given) receives why.
bool IsCompleteRecording(const std::string& path, std::string* unreadable = nullptr);

// What the complete-recording check finds, for telling a user why a file is
// not taken as a recording.
enum class RecordingCompleteness {
    Complete,
    Unreadable, // not opened as a regular file (`unreadable` says why)
    TooShort,   // fewer than 260 bytes
    NotMp4,     // bytes 4 to 7 are not "ftyp"
    NoTrailer,  // no "CSOEND" in the last 85 bytes: cut short
};
RecordingCompleteness CheckRecordingCompleteness(const std::string& path,
                                                 std::string* unreadable = nullptr);
// The same check on a regular file already open (`size`: its size).
RecordingCompleteness CheckOpenRecordingCompleteness(int fd, uint64_t size);

struct MovieProbeResult {
    bool opened = false;        // the file could be opened and starts with "ftyp"
    bool accepted = false;      // playable: long enough, with a known frame period
    float durationSec = 0.0f;   // from "mvhd"; 0 when not found
    float framePeriodMs = 0.0f; // milliseconds per video frame; 0 when unknown
    uint64_t mdatSize = 0;      // first top-level "mdat", header included; 0 when none
    std::string error;          // system text of a mapping failure, else empty
};

// Probes a movie before playback: duration from the "mvhd" after "moov", frame
// period from the first track's "stts" (its deltas in microseconds). Accepted
// when the duration is above 1.5 s or the period is exactly 15 ms, and a frame
// period is known (from the "stts" walk, or else from the first video track's
// own time scale). For an accepted movie it also gives the size of the media
// data, from which the player computes the bit rate.
MovieProbeResult ProbeMovie(const std::string& path);

// Sample count of the first "stsz" found by the byte search (outside "mdat");
// -1 when there is none or the file cannot be read.
int64_t FrameCountByByteSearch(const std::string& path);

} // namespace playcore
