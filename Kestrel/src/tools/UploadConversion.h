// The window-free part of the upload conversion command: where the converted
// copy goes, whether its folder can take it, and the conversion itself as a
// file tool's worker runs it.
#pragma once

#include <player/MaskRegions.h>
#include <player/MovieConverter.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

// folder + "/YM01_" + the recording's main file name.
std::string UploadOutputPath(const std::string& folder, const std::string& mainName);

// Whether the output's folder has room for the conversion of `mainPath`:
// the estimate of the output (80 Mbit/s for the movie's duration plus its
// sound, twice over while the header is moved), against the free space of
// the output's folder. False with `why` set otherwise.
bool HasRoomForConversion(const std::string& mainPath, const std::string& outputFolder,
                          std::string* why);

struct UploadConversionJob {
    std::string mainPath;
    std::string outputPath;
    std::vector<player::MaskRect> regions;
    bool removeSound = false;
    player::OverlayOptions overlay;
    std::shared_ptr<const player::GlyphAtlas> overlayAtlas;
    int progressBase = 0; // 0 for the command, 10 after a join
    bool hardwareDecode = false;
};

// Runs the conversion on the calling (worker) thread. `progress` gets
// (value, total) as the engine reports it; `cancelled` is asked between
// frames from the engine's threads. 0 success, 1 failure, 2 cancelled.
int RunUploadConversion(const UploadConversionJob& job,
                        const std::function<void(std::int64_t, std::int64_t)>& progress,
                        const std::function<bool()>& cancelled, std::string* error);

} // namespace kestrel
