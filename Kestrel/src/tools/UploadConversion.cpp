/*
 * Holds the window-free steps of the upload conversion: naming the output file, checking free
 * space against the converter's estimate, and running the conversion. The last step maps an
 * UploadConversionJob onto the converter's request and returns its status as an int.
 */
#include "tools/UploadConversion.h"

#include <playcore/DiskSpace.h>

namespace kestrel {

std::string UploadOutputPath(const std::string& folder, const std::string& mainName) {
    // The converter's own naming, so that the viewer looks where it writes.
    return player::ConvertedName(folder, mainName);
}

bool HasRoomForConversion(const std::string& mainPath, const std::string& outputFolder,
                          std::string* why) {
    const player::ConvertEstimate e = player::EstimateConversion(mainPath);
    if (!e.ok) {
        *why = e.error;
        return false;
    }
    // An estimate equal to the free space is also refused. A peak of 5 GB against exactly 5 GB
    // free fails.
    if (e.peakBytes >= playcore::FreeSpaceOf(outputFolder)) {
        *why = "not enough free space in " + outputFolder;
        return false;
    }
    return true;
}

int RunUploadConversion(const UploadConversionJob& job,
                        const std::function<void(std::int64_t, std::int64_t)>& progress,
                        const std::function<bool()>& cancelled, std::string* error) {
    player::ConvertRequest r;
    r.sourcePath = job.mainPath;
    r.outputPath = job.outputPath;
    r.regions = job.regions;
    r.removeSound = job.removeSound;
    r.overlay = job.overlay;
    r.overlayAtlas = job.overlayAtlas;
    r.progressBase = job.progressBase;
    r.hardwareDecode = job.hardwareDecode;
    r.cancelled = cancelled;
    // Without a progress callback the request's progress stays unset. The wrapper holds `progress`
    // by reference, which holds only because ConvertMovie runs to completion within this call.
    if (progress) {
        r.progress = [&progress](int value, int total) { progress(value, total); };
    }
    const player::ConvertResult result = player::ConvertMovie(r);
    // The error text is copied whether or not the conversion failed; a null pointer skips it.
    if (error != nullptr) {
        *error = result.error;
    }
    return static_cast<int>(result.status);
}

} // namespace kestrel
