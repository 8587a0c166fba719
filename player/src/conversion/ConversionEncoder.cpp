#include "Conversion.h"

#include <algorithm>
#include <thread>
#include <unistd.h>

namespace player::conversion {

namespace {

// The encoder's threads. At the conversion's bit rate the encode of a
// picture costs about a quarter of the camera picture's decode, a fifth of
// all the processor time, so one thread of libx264 keeps up with the rest of
// the conversion on about four cores: one thread per three cores (rounded),
// at least one, leaves it room. On a small machine that one thread encodes
// in the write stage itself; frame threads there would only add their
// pictures to the memory (about 20 MB) and their hand-overs to the processor
// time, as the decoder keeps every core busy anyway.
int EncoderThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::max(1U, (cores + 1) / 3));
}

} // namespace

std::vector<std::string> Conversion::EncoderCandidates(const std::string& named) {
    if (!named.empty()) {
        return {named};
    }
    std::vector<std::string> names;
    // Hardware encoders that take pictures from memory, where their device
    // is present; libx264 otherwise.
    if (::access("/dev/nvidiactl", F_OK) == 0) {
        names.push_back("h264_nvenc");
    }
    names.push_back("libx264");
    return names;
}

bool Conversion::OpenEncoder(const AVStream* vs, std::string* error) {
    std::string last;
    for (const std::string& name : EncoderCandidates(req_.encoder)) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
        if (codec == nullptr) {
            last = "no encoder " + name;
            continue;
        }
        CodecContext enc;
        enc.ctx = avcodec_alloc_context3(codec);
        if (enc.ctx == nullptr) {
            *error = "out of memory";
            return false;
        }
        AVCodecContext* c = enc.ctx;
        c->width = kConvertWidth;
        c->height = kConvertHeight;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = vs->time_base;
        AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) {
            rate = AVRational{30, 1};
        }
        c->framerate = rate;
        c->sample_aspect_ratio = vs->sample_aspect_ratio.num > 0
                                     ? vs->sample_aspect_ratio
                                     : vs->codecpar->sample_aspect_ratio;
        c->bit_rate = kConvertBitRate;
        c->color_range = fullRange_ ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        c->colorspace = vs->codecpar->color_space;
        c->color_primaries = vs->codecpar->color_primaries;
        c->color_trc = vs->codecpar->color_trc;
        c->thread_count = EncoderThreads();
        if ((mux_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        AVDictionary* options = nullptr;
        if (name == "libx264") {
            // The fastest preset: at 80 Mbit/s for 1920 x 960 the bit
            // budget, not the encoder's search, decides the quality.
            av_dict_set(&options, "preset", "ultrafast", 0);
        }
        const int rc = avcodec_open2(c, codec, &options);
        av_dict_free(&options);
        if (rc < 0) {
            last = name + ": " + AvText(rc);
            continue;
        }
        encoder_.ctx = enc.ctx;
        enc.ctx = nullptr;
        stats_.encoder = name;
        return true;
    }
    *error = "cannot open an H.264 encoder (" + last + ")";
    return false;
}

} // namespace player::conversion
