// Names the file tools give their outputs: snapshot files and the
// upload-converted copy of a joined file.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

// The main camera's snapshot path: folder + "<last>-<name>-<serial>_<frame>_M.jpg"
// where <last> is the folder's last component (for "/", whose last component
// is the whole path, no value: a name cannot hold "/"), <name>
// the recording's file name up to its first "." ("" without one), <serial>
// "%03d" and <frame> "%06d". A negative frame gives the folder itself, which
// the caller treats as a failure.
std::string SnapshotPath(const std::string& folder, const std::string& recordingName,
                         std::int32_t serial, std::int64_t frame);

// The rear camera's snapshot path: the main one with the "M" before ".jpg"
// made "R" (and back).
std::string RearSnapshotPath(const std::string& mainPath);

// The upload-converted copy of a joined main file: the file name's first
// character, "J", becomes "Y". "" when the name does not start with "J".
std::string UploadConvertedPath(const std::string& joinedMainPath);

} // namespace kestrel
