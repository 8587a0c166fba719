/*
 * Counts fixes across tracks, and writes a track document through AtomicOutputFile with mode 0644.
 */
#include "playcore/AtomicOutputFile.h"
#include "playcore/TrackExport.h"

namespace playcore {

std::size_t CountTrackFixes(const std::vector<RecordingTrack>& tracks) {
    std::size_t fixes = 0;
    for (const RecordingTrack& t : tracks) {
        fixes += t.fixes.size();
    }
    return fixes;
}

bool WriteTrackDocument(const std::string& path, const std::string& document, std::string* error) {
    AtomicOutputFile::Options options;
    options.mode = 0644;
    AtomicOutputFile file;
    // Stops at the first failing step of open, write and commit; error is filled only when it is
    // non-null.
    if (!file.Open(path, options) || !file.Write(document.data(), document.size()) ||
        !file.Commit()) {
        if (error != nullptr) {
            *error = file.error();
        }
        return false;
    }
    return true;
}

} // namespace playcore
