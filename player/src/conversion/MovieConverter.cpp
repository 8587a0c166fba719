/*
 * Front end of a conversion. ConvertMovie refuses an output that is the source file itself and
 * otherwise runs a Conversion to its end. EstimateConversion opens the source only to read its
 * stream headers, then predicts the output's size and the disk space the run needs. ConvertedName
 * builds the default output path.
 */
#include "player/MovieConverter.h"

#include "Conversion.h"

#include <algorithm>
#include <filesystem>

namespace player {

using conversion::AvText;
using conversion::Conversion;
using conversion::FormatInput;

ConvertResult ConvertMovie(const ConvertRequest& request) {
    if (!request.outputPath.empty()) {
        std::error_code ec;
        // equivalent compares the files themselves, so another spelling of the source's path is
        // still caught. It is asked only when the output exists, and errors go into ec instead of
        // throwing.
        if (std::filesystem::exists(request.outputPath, ec) &&
            std::filesystem::equivalent(request.sourcePath, request.outputPath, ec)) {
            ConvertResult refused;
            refused.error = "the output would replace the recording being converted";
            return refused;
        }
    }
    Conversion conversion(request);
    return conversion.Run();
}

ConvertEstimate EstimateConversion(const std::string& sourcePath) {
    ConvertEstimate e;
    FormatInput input;
    int rc = avformat_open_input(&input.ctx, sourcePath.c_str(), nullptr, nullptr);
    // rc keeps the code of whichever call failed, so the message names that failure.
    if (rc < 0 || (rc = avformat_find_stream_info(input.ctx, nullptr)) < 0) {
        e.error = "cannot read " + sourcePath + ": " + AvText(rc);
        return e;
    }
    const int video = av_find_best_stream(input.ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) {
        e.error = sourcePath + " has no video stream";
        return e;
    }
    const AVStream* vs = input.ctx->streams[video];
    double duration = 0;
    // The video stream's own duration comes first. The container's duration, in AV_TIME_BASE
    // units, is the fallback, and zero stays when neither is known.
    if (vs->duration > 0) {
        duration = static_cast<double>(vs->duration) * av_q2d(vs->time_base);
    } else if (input.ctx->duration > 0) {
        duration = static_cast<double>(input.ctx->duration) / AV_TIME_BASE;
    }
    e.durationSec = duration;
    e.frames = static_cast<int>(vs->nb_frames);
    double audioBytes = 0;
    // Counts every video and audio sample for the header estimate; a count of zero or below adds
    // nothing.
    uint64_t samples = static_cast<uint64_t>(std::max<int64_t>(vs->nb_frames, 0));
    for (unsigned i = 0; i < input.ctx->nb_streams; ++i) {
        const AVStream* s = input.ctx->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audioBytes += static_cast<double>(s->codecpar->bit_rate) / 8.0 * duration;
            samples += static_cast<uint64_t>(std::max<int64_t>(s->nb_frames, 0));
        }
    }
    // Header: sizes, times and offsets of every sample, generously.
    const double header = 64.0 * 1024.0 + 32.0 * static_cast<double>(samples);
    // Video at kConvertBitRate, plus each audio stream's bit rate over the duration, plus the
    // header. For example, 60 s with one 128 kbit/s audio stream adds 960000 audio bytes.
    e.outputBytes = static_cast<uint64_t>(static_cast<double>(kConvertBitRate) / 8.0 * duration +
                                          audioBytes + header);
    // Peak disk use is taken as twice the output size.
    e.peakBytes = 2 * e.outputBytes;
    e.ok = true;
    return e;
}

std::string ConvertedName(const std::string& folder, const std::string& sourcePath) {
    // The output keeps the source's file name with a YM01_ prefix and is placed in folder.
    return (std::filesystem::path(folder) /
            ("YM01_" + std::filesystem::path(sourcePath).filename().string()))
        .string();
}

} // namespace player
