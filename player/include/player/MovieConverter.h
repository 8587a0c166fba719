// The upload conversion: a main-camera recording's circular picture unwrapped
// into a 1920 x 960 panorama with its top third covered, chosen regions
// pixelated, optionally the date, time and speed of each frame written in,
// and the sound optionally replaced by silence, encoded as H.264 in
// a new MP4 file (no sensor box). The same run without an output path is the
// mask dialog's preview: the regions are framed in red instead, and nothing
// is written.
//
// A run is a pipeline of three threads with a few frames in flight: demux and
// decode, unwrap and retouch, encode and mux (the caller's thread). The muxer
// writes to an unnamed scratch file in the output's folder; when it is
// complete the file is rewritten header-first through AtomicOutputFile under
// the output's name, so a failed or cancelled run leaves nothing behind and
// two runs never share a temporary name.
#pragma once

#include "player/ConvertOverlay.h"
#include "player/MaskRegions.h"
#include "player/VideoDecoderSetup.h"
#include "player/YuvPicture.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace player {

inline constexpr int kConvertWidth = 1920;
inline constexpr int kConvertHeight = 960;
inline constexpr int kConvertBandRows = kConvertHeight / 3; // 320
inline constexpr int64_t kConvertBitRate = 80'000'000;
inline constexpr int kPreviewFrameThickness = 2;

enum class ConvertStatus { Success = 0, Failure = 1, Cancelled = 2 };

// One finished picture (valid during the call only).
struct ConvertedPicture {
    YuvPicture picture;
    bool bt709 = true;
    bool fullRange = false;
    int64_t index = 0; // 0-based, in presentation order
    double timeSec = 0;
};

struct ConvertRequest {
    std::string sourcePath;
    // Empty for a preview run (regions framed, nothing written).
    std::string outputPath;
    // The regions, in output pixels; when `liveRegions` is given its regions
    // (and the one being dragged, in a preview) are read for every frame.
    std::vector<MaskRect> regions;
    const MaskRegions* liveRegions = nullptr;
    bool removeSound = false;
    // The date, time and speed (and G values) of each frame, drawn before
    // the regions are pixelated or framed; `overlayAtlas` null uses the
    // built-in font.
    OverlayOptions overlay;
    std::shared_ptr<const GlyphAtlas> overlayAtlas;
    // Decode on the graphics hardware where the machine offers a device for
    // it, in software otherwise.
    bool hardwareDecode = false;
    // Where the device nodes are looked for.
    std::filesystem::path deviceRoot = kDeviceNodeRoot;
    // Progress is reported as (value, total): value runs from
    // progressBase % of total to total as the frames are written; total is
    // frameTotal, or the video stream's frame count when it is 0.
    int frameTotal = 0;
    int progressBase = 0;
    std::function<void(int value, int total)> progress;
    // Sees every finished picture, before it is encoded.
    std::function<void(const ConvertedPicture&)> pictureSink;
    // Hand pictures to the sink at the movie's own pace (preview).
    bool paced = false;
    const std::atomic<bool>* cancel = nullptr;
    // Asked between frames as well (a tool frame's own cancel flag), from
    // the engine's threads.
    std::function<bool()> cancelled;
    // A stop request cancels too, and also ends a paced run's wait for its
    // next picture at once (the flags above are only seen between pictures).
    std::stop_token stop;
    // An FFmpeg H.264 encoder by name; empty picks a hardware encoder the
    // machine offers, else libx264.
    std::string encoder;
};

struct ConvertStats {
    int frames = 0;
    std::string encoder;
    std::string decoder;
    // Time each stage spent working (not waiting for the others).
    double decodeSec = 0;
    double unwrapSec = 0;
    double unwrapCpuSec = 0; // processor time of the unwrapping threads
    double encodeSec = 0;
    double finishSec = 0; // the header move
    double wallSec = 0;
};

struct ConvertResult {
    ConvertStatus status = ConvertStatus::Failure;
    std::string error;
    ConvertStats stats;
};

ConvertResult ConvertMovie(const ConvertRequest& request);

// What a conversion of the file will write: its duration at the video bit
// rate plus its sound as it is, with room for the header. `peakBytes` is
// what the output's folder must hold while it runs (the scratch file and
// the header-first copy exist together for a moment).
struct ConvertEstimate {
    bool ok = false;
    std::string error;
    double durationSec = 0;
    int frames = 0;
    uint64_t outputBytes = 0;
    uint64_t peakBytes = 0;
};
ConvertEstimate EstimateConversion(const std::string& sourcePath);

// The output name of the upload conversion: folder + "/YM01_" + the
// recording's file name.
std::string ConvertedName(const std::string& folder, const std::string& sourcePath);

} // namespace player
