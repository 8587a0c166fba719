// Cards for the file manager's tests: real generated cards (brivona_synth)
// where the window shows recordings, and stand-in files - "ftyp" at the
// start, "CSOEND" in the last bytes, nothing playable - where only the scan's
// view of a file matters (odd names, many files).
#pragma once

#include "TestSupport.h"
#include "synth/Synth.h"

#include <playcore/RecordingDescriptor.h>

#include <filesystem>
#include <string>

namespace filesfix {

// A generated card under `dir`: `folders` recording folders of `pairs`
// recordings, trigger letters in turn from `triggers`.
inline void WriteSynthCard(const std::filesystem::path& dir, int folders, int pairs,
                           const std::string& triggers = "AGMPS") {
    synth::CardOptions options;
    options.folders = folders;
    options.pairs = pairs;
    options.durationSec = 1.0;
    options.mainWidth = 64;
    options.mainHeight = 64;
    options.rearWidth = 64;
    options.rearHeight = 36;
    options.audio = false;
    options.triggers = triggers;
    options.incompleteLast = false;
    std::string error;
    if (!synth::WriteCard(dir.string(), options, nullptr, &error)) {
        throw std::runtime_error("card: " + error);
    }
}

// A stand-in recording file that passes the scan's complete-recording check.
inline void WriteStandIn(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::string bytes("\0\0\0\x18"
                      "ftypisom",
                      12);
    bytes.append(400, '\0');
    bytes += "CSOEND";
    testsupport::WriteFileBytes(path, bytes);
}

inline void WriteStandInPair(const std::filesystem::path& folder, const std::string& stem) {
    WriteStandIn(folder / (stem + "_M.MP4"));
    WriteStandIn(folder / (stem + "_R.MP4"));
}

// A descriptor as the scans make it, for list tests that need no files.
inline playcore::RecordingDescriptor Descriptor(const std::string& mainName,
                                                const std::string& rearName = {}) {
    playcore::RecordingDescriptor d;
    d.mainName = mainName;
    d.mainPath = mainName.empty() ? std::string() : "/card/" + mainName;
    d.rearName = rearName;
    d.rearPath = rearName.empty() ? std::string() : "/card/" + rearName;
    return d;
}

} // namespace filesfix
