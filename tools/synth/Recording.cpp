// One camera recording: H.264 (libx264) video of the test chart with the frame
// code, an optional AAC tone, muxed by libavformat's mp4 muxer with a video
// time scale of 1 000 000 (stts deltas in microseconds), then the "gps0"
// sensor box appended after the muxer has finished, as the camera does.
#include "SynthInternal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <system_error>
#include <vector>

namespace synth {

namespace {

// Deleters that let unique_ptr release each FFmpeg object through its own free function.
// avcodec_free_context, av_frame_free and av_packet_free take a pointer to the pointer, so each
// deleter passes the address of its local copy.
struct CodecCtxFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
// Closes the output file first if it is still open, then frees the muxer context. The file stays
// open when a failure happens between avio_open and the end of WriteMedia; after a successful run,
// pb is already null and only the context is freed.
struct OutputFree {
    void operator()(AVFormatContext* oc) const {
        if (oc->pb != nullptr) {
            avio_closep(&oc->pb);
        }
        avformat_free_context(oc);
    }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCtxFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;

// Builds "what: message" from an FFmpeg error code. The buffer is zero-filled so it is terminated
// even before av_strerror writes to it.
std::string AvError(const char* what, int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return std::string(what) + ": " + buf;
}

// The chart's RGB as Y'CbCr in the recording's matrix and range (limited:
// luma 16..235, chroma 16..240; full: 0..255).
struct Yuv {
    // Unclipped samples in the output scale; Clip8 rounds and limits them later.
    double y, u, v;
};
// kr and kb are the red and blue luma weights; full selects 0..255 coding instead of the limited
// range.
struct YuvCoding {
    double kr, kb;
    bool full;
};
YuvCoding CodingOf(const RecordingOptions& o) {
    const bool bt601 = o.colorMatrix == ColorMatrix::Bt601;
    return {bt601 ? 0.299 : 0.2126, bt601 ? 0.114 : 0.0722, o.fullRange};
}
// Unpacks 0xRRGGBB and ignores the top byte. Example, pure blue in BT.709 limited range: l =
// 0.0722*255 = 18.4, so Y = 16 + 219*0.0722 = 31.8 and Cb = 128 + 224*236.6/(2*0.9278*255) = 240.
// White gives Y = 235 and Cb = Cr = 128.
Yuv ToYuv(uint32_t p, const YuvCoding& c) {
    const double r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    const double l = c.kr * r + (1.0 - c.kr - c.kb) * g + c.kb * b;
    const double ys = c.full ? 255.0 : 219.0;
    const double cs = c.full ? 255.0 : 224.0;
    return {(c.full ? 0.0 : 16.0) + ys * l / 255.0,
            128.0 + cs * (b - l) / (2.0 * (1.0 - c.kb) * 255.0),
            128.0 + cs * (r - l) / (2.0 * (1.0 - c.kr) * 255.0)};
}
// Rounds to the nearest integer and clamps to 0..255, so an out-of-range value saturates instead
// of wrapping.
uint8_t Clip8(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Converts the rectangle [x0, x1) x [y0, y1) (even bounds) of an RGB picture
// into the planes of a 4:2:0 frame.
void ConvertRegion(const uint32_t* rgb, int width, int x0, int y0, int x1, int y1,
                   const YuvCoding& coding, AVFrame* f) {
    // Each 2x2 block writes four luma samples and one Cb and one Cr sample, each the mean of the
    // block's four chroma values. With even bounds, block (x, y) maps to chroma sample (x/2, y/2).
    // Rows are addressed through linesize because frame rows may be padded.
    for (int y = y0; y < y1; y += 2) {
        for (int x = x0; x < x1; x += 2) {
            double su = 0, sv = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const Yuv c =
                        ToYuv(rgb[static_cast<size_t>(y + dy) * static_cast<size_t>(width) +
                                  static_cast<size_t>(x + dx)],
                              coding);
                    f->data[0][(y + dy) * f->linesize[0] + x + dx] = Clip8(c.y);
                    su += c.u;
                    sv += c.v;
                }
            }
            f->data[1][(y / 2) * f->linesize[1] + x / 2] = Clip8(su / 4.0);
            f->data[2][(y / 2) * f->linesize[2] + x / 2] = Clip8(sv / 4.0);
        }
    }
}

// Writes one recording in a single pass: Run calls Open, then WriteMedia. It keeps a reference to
// the options, so they must outlive the Writer.
class Writer {
public:
    Writer(const std::string& path, const RecordingOptions& o) : path_(path), o_(o) {}

    // On failure, copies the message stored by Fail into *error, so error must not be null.
    bool Run(std::string* error) {
        if (!Open() || !WriteMedia()) {
            *error = error_;
            return false;
        }
        return true;
    }

private:
    // Stores the message and returns false, so a failing step can end with return Fail(...).
    bool Fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    // The order matters here. The muxer context comes first, then each encoder is opened before
    // its stream copies the codec parameters, so global-header extradata is already present. The
    // file is opened last, so an encoder that fails to open leaves no file behind. BITEXACT asks
    // the muxer for byte-reproducible output.
    bool Open() {
        AVFormatContext* raw = nullptr;
        int rc = avformat_alloc_output_context2(&raw, nullptr, "mp4", path_.c_str());
        if (rc < 0 || raw == nullptr) {
            return Fail(AvError("cannot create the mp4 muxer", rc));
        }
        oc_.reset(raw);
        oc_->flags |= AVFMT_FLAG_BITEXACT;

        // Video first: the camera's files have the video as track 1.
        const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
        if (x264 == nullptr) {
            return Fail("the libx264 encoder is not available in this FFmpeg");
        }
        video_.reset(avcodec_alloc_context3(x264));
        AVCodecContext* v = video_.get();
        // delta_ is the frame interval in microseconds, for example 30 fps gives 33333 and a frame
        // rate of 1000000/33333. With a 1/1000000 time base, frame pts are plain microseconds.
        delta_ = FrameDeltaUs(o_.fps);
        v->width = o_.width;
        v->height = o_.height;
        v->pix_fmt = AV_PIX_FMT_YUV420P;
        v->time_base = {1, 1000000};
        v->framerate = {1000000, static_cast<int>(delta_)};
        v->sample_aspect_ratio = {1, 1};
        v->gop_size = std::max(1, o_.gopFrames);
        v->keyint_min = v->gop_size;
        // With B frames, up to two are used and b-pyramid=none is passed to x264.
        v->max_b_frames = o_.bframes ? 2 : 0;
        // colorTags only writes the colour tags into the stream. The pixel conversion always
        // follows colorMatrix and fullRange through CodingOf, with or without tags.
        if (o_.colorTags) {
            const bool bt601 = o_.colorMatrix == ColorMatrix::Bt601;
            v->color_range = o_.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
            v->colorspace = bt601 ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT709;
            v->color_primaries = bt601 ? AVCOL_PRI_SMPTE170M : AVCOL_PRI_BT709;
            v->color_trc = bt601 ? AVCOL_TRC_SMPTE170M : AVCOL_TRC_BT709;
        }
        // A closed GOP lets each GOP decode without frames from the previous one.
        v->flags |= AV_CODEC_FLAG_CLOSED_GOP;
        // When the container wants global headers, the encoder puts its parameter sets into
        // extradata for the sample description.
        if ((oc_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        AVDictionary* vopts = nullptr;
        av_dict_set(&vopts, "preset", o_.preset.c_str(), 0);
        av_dict_set_int(&vopts, "crf", o_.crf, 0);
        av_dict_set(&vopts, "x264-params",
                    o_.bframes ? "scenecut=0:open-gop=0:b-pyramid=none" : "scenecut=0:open-gop=0",
                    0);
        // avcodec_open2 takes the options it recognises; whatever remains in vopts is freed right
        // after.
        rc = avcodec_open2(v, x264, &vopts);
        av_dict_free(&vopts);
        if (rc < 0) {
            return Fail(AvError("cannot open the H.264 encoder", rc));
        }
        vst_ = avformat_new_stream(oc_.get(), nullptr);
        if (vst_ == nullptr) {
            return Fail("cannot add the video stream");
        }
        // The stream time base is only a request that the muxer may change in
        // avformat_write_header. Drain always rescales to st->time_base, so any change is
        // followed.
        vst_->time_base = v->time_base;
        vst_->avg_frame_rate = v->framerate;
        avcodec_parameters_from_context(vst_->codecpar, v);

        // Mono 48 kHz planar-float AAC at 64 kb/s. The encoder sets frame_size when it opens, and
        // AudioUpTo reads it.
        if (o_.audio) {
            const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
            if (aac == nullptr) {
                return Fail("the AAC encoder is not available in this FFmpeg");
            }
            audio_.reset(avcodec_alloc_context3(aac));
            AVCodecContext* a = audio_.get();
            a->sample_rate = kSampleRate;
            a->sample_fmt = AV_SAMPLE_FMT_FLTP;
            av_channel_layout_default(&a->ch_layout, 1);
            a->bit_rate = 64000;
            a->time_base = {1, kSampleRate};
            a->flags |= AV_CODEC_FLAG_BITEXACT;
            if ((oc_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
                a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            }
            rc = avcodec_open2(a, aac, nullptr);
            if (rc < 0) {
                return Fail(AvError("cannot open the AAC encoder", rc));
            }
            ast_ = avformat_new_stream(oc_.get(), nullptr);
            if (ast_ == nullptr) {
                return Fail("cannot add the audio stream");
            }
            ast_->time_base = a->time_base;
            avcodec_parameters_from_context(ast_->codecpar, a);
        }

        // The file is opened only after both encoders and streams exist, so a failure above never
        // creates it.
        rc = avio_open(&oc_->pb, path_.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) {
            return Fail(AvError(("cannot create " + path_).c_str(), rc));
        }
        // A 1000000 video track timescale makes each stts delta equal to the microsecond pts
        // difference. faststart puts moov in front of mdat when the trailer is written.
        AVDictionary* mux = nullptr;
        av_dict_set(&mux, "video_track_timescale", "1000000", 0);
        if (o_.fastStart) {
            av_dict_set(&mux, "movflags", "faststart", 0);
        }
        rc = avformat_write_header(oc_.get(), &mux);
        av_dict_free(&mux);
        if (rc < 0) {
            return Fail(AvError("cannot write the mp4 header", rc));
        }
        return true;
    }

    // Pulls every packet the encoder has ready. EAGAIN (needs more input) and EOF (fully flushed)
    // both end the loop normally. A packet without a duration gets the caller's value before being
    // rescaled from the codec to the stream time base: delta_ for video, the sample count for
    // audio, 0 for the audio flush.
    bool Drain(AVCodecContext* c, AVStream* st, int64_t duration) {
        for (;;) {
            const int rc = avcodec_receive_packet(c, packet_.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
                return true;
            }
            if (rc < 0) {
                return Fail(AvError("encoding failed", rc));
            }
            if (packet_->duration == 0) {
                packet_->duration = duration;
            }
            av_packet_rescale_ts(packet_.get(), c->time_base, st->time_base);
            packet_->stream_index = st->index;
            const int wrc = av_interleaved_write_frame(oc_.get(), packet_.get());
            if (wrc < 0) {
                return Fail(AvError("writing a packet failed", wrc));
            }
        }
    }

    // A null frame puts the encoder into flush mode; the Drain that follows then runs until
    // AVERROR_EOF.
    bool Send(AVCodecContext* c, AVStream* st, AVFrame* f, int64_t duration) {
        const int rc = avcodec_send_frame(c, f);
        if (rc < 0) {
            return Fail(AvError("encoding failed", rc));
        }
        return Drain(c, st, duration);
    }

    // Whole audio frames until sample `until` is covered; only the very last
    // frame of the file (at `total`) may be short.
    bool AudioUpTo(int64_t until, int64_t total) {
        // audioDone_ counts the samples already sent and doubles as the pts in 1/48000 units.
        // Example at 30 fps: until = 33333*48000/1000000 = 1599, so with 1024-sample frames two
        // frames go out (2048 samples), and audio runs up to one frame ahead of the video.
        AVCodecContext* a = audio_.get();
        while (audioDone_ < std::min(until, total)) {
            const int n = static_cast<int>(std::min<int64_t>(a->frame_size, total - audioDone_));
            FramePtr f(av_frame_alloc());
            f->nb_samples = n;
            f->format = a->sample_fmt;
            av_channel_layout_copy(&f->ch_layout, &a->ch_layout);
            f->sample_rate = a->sample_rate;
            // The layout is mono, so data[0] holds all n float samples.
            if (av_frame_get_buffer(f.get(), 0) < 0) {
                return Fail("out of memory for an audio frame");
            }
            float* s = reinterpret_cast<float*>(f->data[0]);
            // Sine tone of amplitude 0.2: 1000 Hz for Camera::Main and 660 Hz for other cameras.
            // The phase comes from the absolute sample index, so the tone stays continuous across
            // frames.
            const double hz = o_.camera == Camera::Main ? 1000.0 : 660.0;
            for (int i = 0; i < n; ++i) {
                s[i] = static_cast<float>(0.2 * std::sin(2.0 * std::numbers::pi * hz *
                                                         static_cast<double>(audioDone_ + i) /
                                                         kSampleRate));
            }
            f->pts = audioDone_;
            audioDone_ += n;
            if (!Send(a, ast_, f.get(), n)) {
                return false;
            }
        }
        return true;
    }

    // The chart is rendered and converted to base once. Each frame then copies base, adds grain,
    // redraws only the code box into rgb and converts that region. Audio up to the end of each
    // frame is sent before the frame, so both streams reach the interleaver. After the loop: video
    // flush, audio tail and flush, trailer, close.
    bool WriteMedia() {
        packet_.reset(av_packet_alloc());
        const int w = o_.width, h = o_.height;
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
        std::vector<uint32_t> rgb(count);
        detail::RenderChart(o_.camera, w, h, rgb.data(), o_.chart);

        FramePtr base(av_frame_alloc());
        base->format = AV_PIX_FMT_YUV420P;
        base->width = w;
        base->height = h;
        if (av_frame_get_buffer(base.get(), 0) < 0) {
            return Fail("out of memory for a video frame");
        }
        ConvertRegion(rgb.data(), w, 0, 0, w, h, CodingOf(o_), base.get());

        const int frames = FrameCount(o_);
        const detail::CodeLayout layout = detail::LayoutFor(w, h);
        // The code box is clipped to the picture, and its bounds are rounded down to even numbers
        // as ConvertRegion requires.
        const int bx0 = std::max(0, layout.box.x), by0 = std::max(0, layout.box.y);
        const int bx1 = std::min(w, layout.box.x + layout.box.width);
        const int by1 = std::min(h, layout.box.y + layout.box.height);
        // The audio length follows the video duration. Example: 300 frames of 33333 µs give
        // 300*33333*48000/1000000 = 479995 samples. The product is done in 64 bits to avoid
        // overflow.
        const int64_t totalSamples = static_cast<int64_t>(frames) * delta_ * kSampleRate / 1000000;
        for (int i = 0; i < frames; ++i) {
            if (audio_ && !AudioUpTo(static_cast<int64_t>(i + 1) * delta_ * kSampleRate / 1000000,
                                     totalSamples)) {
                return false;
            }
            FramePtr f(av_frame_alloc());
            f->format = AV_PIX_FMT_YUV420P;
            f->width = w;
            f->height = h;
            // A fresh frame for each picture, because the encoder may still reference frames
            // already sent.
            if (av_frame_get_buffer(f.get(), 0) < 0 || av_frame_copy(f.get(), base.get()) < 0) {
                return Fail("out of memory for a video frame");
            }
            // Grain is added before the code box is reconverted, so the code area is rewritten
            // from rgb without noise.
            if (o_.grain > 0) {
                AddGrain(f.get(), i);
            }
            detail::RenderCode(w, h, i, rgb.data());
            ConvertRegion(rgb.data(), w, bx0 & ~1, by0 & ~1, bx1 & ~1, by1 & ~1, CodingOf(o_),
                          f.get());
            f->pts = static_cast<int64_t>(i) * delta_;
            f->pict_type = i % video_->gop_size == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
            if (!Send(video_.get(), vst_, f.get(), delta_)) {
                return false;
            }
        }
        // The video is flushed first; the remaining audio follows.
        if (!Send(video_.get(), vst_, nullptr, delta_)) {
            return false;
        }
        if (audio_) {
            // AudioUpTo(total, total) sends the tail, including a last frame that may be short;
            // the null frame then flushes the AAC encoder.
            if (!AudioUpTo(totalSamples, totalSamples) || !Send(audio_.get(), ast_, nullptr, 0)) {
                return false;
            }
        }
        // The trailer writes moov, moving it to the front with faststart. pb is then closed and
        // set to null, so the file is complete before FoldFreeIntoFtyp reopens it and OutputFree
        // skips the close.
        const int rc = av_write_trailer(oc_.get());
        if (rc < 0) {
            return Fail(AvError("cannot finish the mp4 file", rc));
        }
        avio_closep(&oc_->pb);
        return true;
    }

    // Luma noise that changes every frame, as a real camera's sensor and
    // moving scene give: the encoder then spends a camera's bit rate instead
    // of skipping every block of the still chart. Deterministic per frame.
    void AddGrain(AVFrame* f, int frame) const {
        // Xorshift64 state derived from the seed and the frame index. The +1 keeps the state
        // non-zero when seed and frame are both 0, which xorshift needs to avoid a stuck zero
        // state.
        uint64_t state =
            (uint64_t{o_.seed} << 32) ^ (static_cast<uint64_t>(frame) + 1) * 0x9E3779B97F4A7C15ull;
        // The noise is uniform in [-grain, grain]; for example grain 3 gives span 7 and offsets
        // -3..3.
        const int span = 2 * o_.grain + 1;
        for (int y = 0; y < f->height; ++y) {
            uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
            for (int x = 0; x < f->width; ++x) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                const int n = static_cast<int>(state % static_cast<uint64_t>(span)) - o_.grain;
                // Only luma is changed, and it is clamped to 16..235 even when the recording uses
                // full range.
                row[x] = static_cast<uint8_t>(std::clamp(row[x] + n, 16, 235));
            }
        }
    }

    // Used for the AAC sample rate, its time base and the sample-count arithmetic.
    static constexpr int kSampleRate = 48000;
    std::string path_;
    const RecordingOptions& o_;
    std::string error_;
    OutputPtr oc_;
    CodecPtr video_, audio_;
    PacketPtr packet_;
    AVStream* vst_ = nullptr;
    AVStream* ast_ = nullptr;
    // Replaced by FrameDeltaUs(fps) in Open before any use.
    int64_t delta_ = 34364;
    int64_t audioDone_ = 0;
};

// Reads a 32-bit big-endian value, the byte order of MP4 box sizes.
uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The mp4 muxer reserves an 8-byte "free" box after "ftyp" (room for a 64-bit
// mdat size). The camera's files go straight from "ftyp" to "mdat", so the
// reserved bytes become two more compatible brands of a longer "ftyp"; no
// offset in the file moves.
bool FoldFreeIntoFtyp(const std::string& path, std::string* error) {
    // Only the first 64 bytes are inspected. The file changes only when it starts with an ftyp of
    // at least 16 bytes followed directly by an 8-byte free box inside those bytes; otherwise it
    // is left as is. Example: a 32-byte ftyp becomes 40 bytes, and bytes 32..39 (the free header)
    // become the two brands.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (f == nullptr) {
        *error = "cannot reopen " + path;
        return false;
    }
    unsigned char head[64] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    bool ok = true;
    const uint32_t ftypSize = got >= 8 ? BigEndian32(head) : 0;
    if (got >= 8 && std::memcmp(head + 4, "ftyp", 4) == 0 && ftypSize >= 16 &&
        ftypSize + 8 <= got && BigEndian32(head + ftypSize) == 8 &&
        std::memcmp(head + ftypSize + 4, "free", 4) == 0) {
        const uint32_t grown = ftypSize + 8;
        const unsigned char size[4] = {
            static_cast<unsigned char>(grown >> 24), static_cast<unsigned char>(grown >> 16),
            static_cast<unsigned char>(grown >> 8), static_cast<unsigned char>(grown)};
        ok = std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(size, 1, 4, f) == 4 &&
             std::fseek(f, static_cast<long>(ftypSize), SEEK_SET) == 0 &&
             std::fwrite("mp42iso4", 1, 8, f) == 8;
    }
    // fclose also flushes the writes, so its result decides success together with the writes.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        *error = "cannot rewrite the ftyp box of " + path;
    }
    return ok;
}

// Example for a cut-off box with n = 50: 42 bytes of box header, CSODAT, header block and count,
// then 25 full records of 79 bytes, then 37 bytes of the next record, 2017 bytes in all. There is
// no CSOEND, and the size field still gives the full length.
std::string SensorBoxBytes(const RecordingOptions& o) {
    std::string box = MakeGps0Box(o);
    if (!o.trailer) {
        // Power cut: the header promises every record, but the writing stopped
        // inside a record and the trailer never came.
        const size_t n = static_cast<size_t>(RecordCount(o));
        box.resize(42 + (n / 2) * 79 + (n > 0 ? 37 : 0));
    }
    return box;
}

// The string must already hold at least at + 4 bytes.
void PutBigEndian32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    }
}

uint32_t At32(const std::string& b, size_t at) {
    return BigEndian32(reinterpret_cast<const unsigned char*>(b.data()) + at);
}

// Adds `delta` to every chunk offset (stco / co64) inside [begin, end) that
// points at or after `from`.
void ShiftChunkOffsets(std::string& b, size_t begin, size_t end, uint64_t from, uint32_t delta) {
    // Walks sibling boxes and recurses into the container types listed. The walk stops at a box
    // whose size is below 8 or runs past end. In stco and co64 boxes, the entry count is at +12
    // and the entries start at +16; the loop also stops at the box's end.
    for (size_t o = begin; o + 8 <= end;) {
        const size_t size = At32(b, o);
        if (size < 8 || o + size > end) {
            return;
        }
        const std::string type = b.substr(o + 4, 4);
        if (type == "moov" || type == "trak" || type == "mdia" || type == "minf" ||
            type == "stbl") {
            ShiftChunkOffsets(b, o + 8, o + size, from, delta);
        } else if (type == "stco" && size >= 16) {
            const uint32_t n = At32(b, o + 12);
            for (uint32_t i = 0; i < n && o + 16 + 4 * (i + 1) <= o + size; ++i) {
                const size_t at = o + 16 + 4 * i;
                if (At32(b, at) >= from) {
                    PutBigEndian32(b, at, At32(b, at) + delta);
                }
            }
        } else if (type == "co64" && size >= 16) {
            const uint32_t n = At32(b, o + 12);
            for (uint32_t i = 0; i < n && o + 16 + 8 * (i + 1) <= o + size; ++i) {
                const size_t at = o + 16 + 8 * i;
                uint64_t v = (uint64_t{At32(b, at)} << 32) | At32(b, at + 4);
                if (v >= from) {
                    v += delta;
                    PutBigEndian32(b, at, static_cast<uint32_t>(v >> 32));
                    PutBigEndian32(b, at + 4, static_cast<uint32_t>(v));
                }
            }
        }
        o += size;
    }
}

// Places the sensor box in front of "mdat", moving the media data (and the
// chunk offsets that point into it) back by the box's size.
bool InsertSensorBoxBeforeMdat(const std::string& path, const RecordingOptions& o,
                               std::string* error) {
    // Loads the whole file into memory, then finds the first top-level mdat.
    std::string b;
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) {
            *error = "cannot reopen " + path;
            return false;
        }
        char buf[65536];
        size_t got = 0;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
            b.append(buf, got);
        }
        std::fclose(f);
    }
    size_t mdat = std::string::npos;
    for (size_t off = 0; off + 8 <= b.size();) {
        const size_t size = At32(b, off);
        if (size < 8) {
            break;
        }
        if (b.compare(off + 4, 4, "mdat") == 0) {
            mdat = off;
            break;
        }
        off += size;
    }
    if (mdat == std::string::npos) {
        *error = "no mdat box in " + path;
        return false;
    }
    // Every chunk offset at or after the mdat start grows by the box size. Example: mdat at 40 and
    // a 2017-byte box move an offset of 48 to 2065.
    const std::string box = SensorBoxBytes(o);
    for (size_t off = 0; off + 8 <= b.size();) {
        const size_t size = At32(b, off);
        if (size < 8 || off + size > b.size()) {
            break;
        }
        if (b.compare(off + 4, 4, "moov") == 0) {
            ShiftChunkOffsets(b, off, off + size, mdat, static_cast<uint32_t>(box.size()));
        }
        off += size;
    }
    b.insert(mdat, box);
    // "wb" truncates the file. A failed write leaves a partial file, which WriteRecording deletes.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        *error = "cannot rewrite " + path;
        return false;
    }
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    if (std::fclose(f) != 0 || !ok) {
        *error = "cannot rewrite " + path;
        return false;
    }
    return true;
}

// Appended after the muxer's last box, so no existing offset needs to change.
bool AppendSensorBox(const std::string& path, const RecordingOptions& o, std::string* error) {
    const std::string box = SensorBoxBytes(o);
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr) {
        *error = "cannot append the sensor box to " + path;
        return false;
    }
    const bool ok = std::fwrite(box.data(), 1, box.size(), f) == box.size();
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        *error = "cannot append the sensor box to " + path;
        return false;
    }
    return true;
}

} // namespace

// Works on path + ".synth-part" and renames it to path only after every step has succeeded, so
// path never holds a partial recording. On failure the part file is removed, and remove errors are
// ignored through ec. error may be null.
bool WriteRecording(const std::string& path, const RecordingOptions& o, std::string* error) {
    std::string ignored;
    std::string& err = error != nullptr ? *error : ignored;
    if (o.width < 16 || o.height < 16 || o.width % 2 != 0 || o.height % 2 != 0 || o.width > 8192 ||
        o.height > 8192) {
        err = "picture size must be even, 16..8192 pixels per side";
        return false;
    }
    // The negated ranges also reject NaN.
    if (!(o.fps > 0.5 && o.fps <= 240.0) || !(o.durationSec > 0.0 && o.durationSec <= 3600.0)) {
        err = "frame rate must be 0.5..240 and the duration 0..3600 s";
        return false;
    }
    const std::string tmp = path + ".synth-part";
    // The ftyp rewrite keeps all offsets, so inserting the sensor box afterwards still finds and
    // shifts the same mdat.
    bool ok = Writer(tmp, o).Run(&err) && FoldFreeIntoFtyp(tmp, &err);
    if (ok && o.gps0) {
        ok = o.gps0BeforeMdat ? InsertSensorBoxBeforeMdat(tmp, o, &err)
                              : AppendSensorBox(tmp, o, &err);
    }
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(tmp, path, ec);
        if (ec) {
            err = "cannot rename " + tmp + " to " + path + ": " + ec.message();
            ok = false;
        }
    }
    if (!ok) {
        std::filesystem::remove(tmp, ec);
    }
    return ok;
}

} // namespace synth
