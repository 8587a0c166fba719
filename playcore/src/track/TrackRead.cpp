/*
 * Turns recordings into lists of exportable GPS fixes, either from one file or from every
 * recording found under a folder. For a folder, ReadTracks scans it into recording descriptors and
 * reads each one through ReadRecordingTrack, which loads the sensor data, keeps valid samples and
 * gives them sub-second times. A missing path or an unreadable single file fails the call, while
 * in a folder an unreadable recording only adds a warning.
 */
#include "playcore/FolderScan.h"
#include "playcore/RecordingDescriptor.h"
#include "playcore/RecordingNames.h"
#include "playcore/SensorTrack.h"
#include "playcore/TrackExport.h"

#include <cmath>
#include <filesystem>

namespace playcore {

namespace fs = std::filesystem;

bool ReadRecordingTrack(const std::string& path, RecordingTrack* out, std::string* error) {
    // Path and name are set before loading, so the caller has them even when the load fails.
    out->path = path;
    out->name = std::string(FileNamePart(path));
    out->fixes.clear();
    SensorTrack track;
    std::string why;
    if (!track.Load(path, &why)) {
        if (error != nullptr) {
            *error = path + ": " + (why.empty() ? "cannot be read" : why);
        }
        return false;
    }
    const std::vector<GpsSample>& gps = track.gps();
    int run = 0;
    for (std::size_t i = 0; i < gps.size(); ++i) {
        const GpsSample& g = gps[i];
        // Count every record of the same stamp, valid or not, so the step
        // follows the records' own 100 ms spacing.
        run = (i > 0 && gps[i - 1].time == g.time) ? run + 1 : 0;
        if (g.valid != 1) {
            continue;
        }
        TrackFix f;
        f.record = g.index;
        f.lat = g.lat;
        f.lng = g.lng;
        f.speedKmh = g.speed;
        f.time = g.time;
        // With the run counted above, the nth record of a stamp gets (n-1)*100 ms, capped at 900;
        // stamps T, T, T give 0, 100 and 200 ms even when the middle record is invalid and
        // skipped.
        f.time.milliseconds = static_cast<uint16_t>((run > 9 ? 9 : run) * 100);
        // Fixes are filtered here already, so FormatTracks usually has nothing to drop.
        if (IsExportableFix(f)) {
            out->fixes.push_back(f);
        }
    }
    return true;
}

bool ReadTracks(const std::string& fileOrFolder, std::vector<RecordingTrack>* out,
                std::vector<std::string>* warnings, std::string* error) {
    out->clear();
    std::error_code ec;
    const fs::file_status st = fs::status(fileOrFolder, ec);
    if (ec || !fs::exists(st)) {
        if (error != nullptr) {
            *error = fileOrFolder + ": no such file or folder";
        }
        return false;
    }
    if (!fs::is_directory(st)) {
        RecordingTrack t;
        if (!ReadRecordingTrack(fileOrFolder, &t, error)) {
            return false;
        }
        out->push_back(std::move(t));
        return true;
    }
    std::string folder = fileOrFolder;
    // Trailing slashes are trimmed, but a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    SerialCounter serials;
    DescriptorCounters counters(serials);
    RecordingList list;
    ScanRecursive(folder, list, nullptr, 0, counters,
                  [warnings](const std::string& path, const std::string& why) {
                      if (warnings != nullptr) {
                          warnings->push_back(path + ": " + why);
                      }
                  });
    for (const RecordingDescriptor& r : list) {
        // The main path is preferred, and the rear one is used when a recording has only that.
        const std::string& path = r.mainPath.empty() ? r.rearPath : r.mainPath;
        RecordingTrack t;
        std::string why;
        if (!ReadRecordingTrack(path, &t, &why)) {
            if (warnings != nullptr) {
                // why already begins with the path, as ReadRecordingTrack formats it.
                warnings->push_back(why);
            }
            continue;
        }
        out->push_back(std::move(t));
    }
    // Returns true even when the folder held no recording or none could be read, so callers must
    // check out and warnings.
    return true;
}

} // namespace playcore
