#include "player/MovieConverter.h"

#include "FrameQueue.h"
#include "playcore/MultiMovie.h"
#include "player/PictureRetouch.h"
#include "player/SilentAudioFrame.h"
#include "player/UnwrapMap.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace player {

namespace {

using Clock = std::chrono::steady_clock;

// Pictures in flight between two stages: enough to keep both cores busy
// while one stage stalls for a moment, few enough to bound the memory.
constexpr int kQueuedPictures = 2;
// Above this many undecodable packets the file is not a recording that can
// be converted; a few are concealed like the camera's own players do.
constexpr int kMaxDecodeErrors = 50;

std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// CPU time of the calling thread.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct FormatInput {
    AVFormatContext* ctx = nullptr;
    ~FormatInput() { avformat_close_input(&ctx); }
};

struct CodecContext {
    AVCodecContext* ctx = nullptr;
    ~CodecContext() { avcodec_free_context(&ctx); }
};

struct BufferRef {
    AVBufferRef* ref = nullptr;
    ~BufferRef() { av_buffer_unref(&ref); }
};

// The muxer's output: a scratch file in the output's folder that has no
// name from the start (unlinked right after it is made), so nothing of it
// outlives the run, whatever ends it.
class ScratchFile {
public:
    ~ScratchFile() {
        if (io_ != nullptr) {
            // The context does not own its buffer (which it may have
            // replaced): it is freed here, then the context.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    bool Create(const std::string& outputPath, std::string* error) {
        const std::filesystem::path out(outputPath);
        const std::filesystem::path folder = out.parent_path().empty() ? "." : out.parent_path();
        std::string pattern = (folder / ("." + out.filename().string() + ".enc.XXXXXX")).string();
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) {
            *error = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
            return false;
        }
        ::unlink(pattern.c_str());
        constexpr int kBuffer = 1 << 20;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
        io_ = avio_alloc_context(buffer, kBuffer, 1, this, nullptr, &ScratchFile::WritePacket,
                                 &ScratchFile::Seek);
        if (io_ == nullptr) {
            av_free(buffer);
            *error = "out of memory";
            return false;
        }
        return true;
    }

    AVIOContext* io() const { return io_; }
    // A path that opens this file while it is open here.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    const std::string& writeError() const { return writeError_; }

private:
    static int WritePacket(void* opaque, uint8_t* data, int size) {
        auto* self = static_cast<ScratchFile*>(opaque);
        int done = 0;
        while (done < size) {
            const ssize_t n = ::write(self->fd_, data + done, static_cast<size_t>(size - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                const int e = n < 0 ? errno : ENOSPC;
                self->writeError_ = std::string("cannot write the output: ") + std::strerror(e);
                return AVERROR(e);
            }
            done += static_cast<int>(n);
        }
        return size;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<ScratchFile*>(opaque);
        if (whence == AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(self->fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(self->fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
    }

    int fd_ = -1;
    AVIOContext* io_ = nullptr;
    std::string writeError_;
};

AVPixelFormat PickHardwareFormat(AVCodecContext* ctx, const AVPixelFormat* formats) {
    const auto wanted = static_cast<AVPixelFormat>(reinterpret_cast<intptr_t>(ctx->opaque));
    for (const AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == wanted) {
            return *p;
        }
    }
    for (const AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; ++p) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(*p);
        if (d != nullptr && (d->flags & AV_PIX_FMT_FLAG_HWACCEL) == 0) {
            return *p;
        }
    }
    return formats[0];
}

bool DirectFormat(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

YuvPicture ViewOf(const AVFrame* f) {
    YuvPicture p;
    for (int i = 0; i < 3; ++i) {
        p.plane[i] = f->data[i];
        p.stride[i] = f->linesize[i];
    }
    p.width = f->width;
    p.height = f->height;
    return p;
}

// Splits one picture's unwrapping between the unwrap stage and a helper
// thread (each takes half of the rows), so the stage keeps pace with a
// decoder and an encoder that both use every core.
class RowHelper {
public:
    RowHelper() : thread_([this] { Loop(); }) {}
    // CPU time the helper thread has used so far.
    double cpuSeconds() const { return cpu_.load(); }

    ~RowHelper() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void Run(const std::function<void(int, int)>& rows, int begin, int end) {
        const int middle = (begin + (end - begin) / 2) & ~1;
        {
            std::lock_guard lock(mutex_);
            job_ = &rows;
            begin_ = middle;
            end_ = end;
            done_ = false;
        }
        wake_.notify_all();
        rows(begin, middle);
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return done_; });
        job_ = nullptr;
    }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return quit_ || (job_ != nullptr && !done_); });
            if (quit_) {
                return;
            }
            const std::function<void(int, int)>* job = job_;
            const int b = begin_;
            const int e = end_;
            lock.unlock();
            const double start = ThreadCpuSeconds();
            (*job)(b, e);
            cpu_ = cpu_.load() + ThreadCpuSeconds() - start;
            lock.lock();
            done_ = true;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(int, int)>* job_ = nullptr;
    int begin_ = 0;
    int end_ = 0;
    bool done_ = true;
    bool quit_ = false;
    std::atomic<double> cpu_{0.0};
    std::thread thread_;
};

// Every state the stages share: the first failure and the stop of all.
class RunState {
public:
    RunState(const std::atomic<bool>* cancel, std::function<bool()> cancelled, FrameQueue* a,
             FrameQueue* b)
        : cancel_(cancel), cancelled_(std::move(cancelled)), a_(a), b_(b) {}

    bool Stopped() const { return stopped_.load() || Cancelled(); }
    bool Cancelled() const {
        return (cancel_ != nullptr && cancel_->load()) || (cancelled_ && cancelled_());
    }
    bool Failed() {
        std::lock_guard lock(mutex_);
        return !error_.empty();
    }
    void Fail(const std::string& why) {
        {
            std::lock_guard lock(mutex_);
            if (error_.empty()) {
                error_ = why;
            }
        }
        Stop();
    }
    void Stop() {
        stopped_ = true;
        a_->Abort();
        b_->Abort();
    }
    std::string error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    const std::atomic<bool>* cancel_;
    std::function<bool()> cancelled_;
    FrameQueue* a_;
    FrameQueue* b_;
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::string error_;
};

class Conversion {
public:
    explicit Conversion(const ConvertRequest& r)
        : req_(r), writing_(!r.outputPath.empty()), decoded_(kQueuedPictures),
          finished_(kQueuedPictures), state_(r.cancel, r.cancelled, &decoded_, &finished_) {}

    ~Conversion() {
        sws_freeContext(sws_);
        if (mux_ != nullptr) {
            mux_->pb = nullptr; // the scratch file owns it
            avformat_free_context(mux_);
        }
    }

    ConvertResult Run() {
        const Clock::time_point start = Clock::now();
        ConvertResult result;
        std::string why;
        if (!OpenSource(&why) || (writing_ && !OpenOutput(&why))) {
            result.error = why;
            result.stats = stats_;
            return result;
        }
        std::thread reader([this] { ReadStage(); });
        std::thread unwrapper([this] { UnwrapStage(); });
        WriteStage();
        state_.Stop();
        reader.join();
        unwrapper.join();
        stats_.decodeSec = Seconds(decodeBusy_);
        stats_.unwrapSec = Seconds(unwrapBusy_);
        stats_.unwrapCpuSec = unwrapCpu_;
        stats_.encodeSec = Seconds(encodeBusy_);
        result.stats = stats_;
        if (state_.Failed()) {
            result.error = state_.error();
        } else if (state_.Cancelled()) {
            result.status = ConvertStatus::Cancelled;
        } else if (!complete_) {
            result.error = "the conversion stopped before the end of the movie";
        } else if (writing_) {
            const Clock::time_point moveStart = Clock::now();
            if (!playcore::MoveHeaderToFront(scratch_.path(), req_.outputPath, &why)) {
                result.error = why;
            } else {
                result.status = ConvertStatus::Success;
            }
            stats_.finishSec = Seconds(Clock::now() - moveStart);
        } else {
            result.status = ConvertStatus::Success;
        }
        stats_.wallSec = Seconds(Clock::now() - start);
        result.stats = stats_;
        return result;
    }

private:
    bool OpenSource(std::string* error) {
        int rc = avformat_open_input(&input_.ctx, req_.sourcePath.c_str(), nullptr, nullptr);
        if (rc < 0) {
            *error = "cannot open " + req_.sourcePath + ": " + AvText(rc);
            return false;
        }
        if ((rc = avformat_find_stream_info(input_.ctx, nullptr)) < 0) {
            *error = "cannot read " + req_.sourcePath + ": " + AvText(rc);
            return false;
        }
        video_ = av_find_best_stream(input_.ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video_ < 0) {
            *error = req_.sourcePath + " has no video stream";
            return false;
        }
        audio_ = av_find_best_stream(input_.ctx, AVMEDIA_TYPE_AUDIO, -1, video_, nullptr, 0);
        if (audio_ < 0) {
            audio_ = -1;
        }
        AVStream* vs = input_.ctx->streams[video_];
        const AVCodecParameters* par = vs->codecpar;
        if (par->width <= 0 || par->height <= 0) {
            *error = req_.sourcePath + ": the picture has no size";
            return false;
        }
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (codec == nullptr) {
            *error = req_.sourcePath + ": no decoder for its video";
            return false;
        }
        decoder_.ctx = avcodec_alloc_context3(codec);
        if (decoder_.ctx == nullptr || avcodec_parameters_to_context(decoder_.ctx, par) < 0) {
            *error = "out of memory";
            return false;
        }
        decoder_.ctx->pkt_timebase = vs->time_base;
        decoder_.ctx->thread_count = 0;
        decoder_.ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        stats_.decoder = codec->name;
        if (req_.hardwareDecode) {
            TryHardware(codec);
        }
        if ((rc = avcodec_open2(decoder_.ctx, codec, nullptr)) < 0) {
            *error = req_.sourcePath + ": cannot decode its video: " + AvText(rc);
            return false;
        }
        frameTotal_ = req_.frameTotal;
        if (frameTotal_ <= 0) {
            frameTotal_ = static_cast<int>(vs->nb_frames);
        }
        if (frameTotal_ <= 0 && vs->avg_frame_rate.num > 0 && input_.ctx->duration > 0) {
            frameTotal_ = static_cast<int>(static_cast<double>(input_.ctx->duration) /
                                           AV_TIME_BASE * av_q2d(vs->avg_frame_rate));
        }
        frameTotal_ = std::max(frameTotal_, 1);
        bt709_ =
            !(par->color_space == AVCOL_SPC_BT470BG || par->color_space == AVCOL_SPC_SMPTE170M);
        fullRange_ = par->color_range == AVCOL_RANGE_JPEG || par->format == AV_PIX_FMT_YUVJ420P;
        return true;
    }

    void TryHardware(const AVCodec* codec) {
        const AVHWDeviceType kinds[] = {AV_HWDEVICE_TYPE_VAAPI, AV_HWDEVICE_TYPE_VDPAU,
                                        AV_HWDEVICE_TYPE_CUDA};
        for (AVHWDeviceType kind : kinds) {
            for (int i = 0;; ++i) {
                const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
                if (config == nullptr) {
                    break;
                }
                if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) == 0 ||
                    config->device_type != kind) {
                    continue;
                }
                AVBufferRef* device = nullptr;
                if (av_hwdevice_ctx_create(&device, kind, nullptr, nullptr, 0) == 0) {
                    hwDevice_.ref = device;
                    decoder_.ctx->hw_device_ctx = av_buffer_ref(device);
                    decoder_.ctx->opaque =
                        reinterpret_cast<void*>(static_cast<intptr_t>(config->pix_fmt));
                    decoder_.ctx->get_format = &PickHardwareFormat;
                    stats_.decoder += std::string("+") + av_hwdevice_get_type_name(kind);
                    return;
                }
            }
        }
    }

    static std::vector<std::string> EncoderCandidates(const std::string& named) {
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

    bool OpenEncoder(const AVStream* vs, std::string* error) {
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
            c->thread_count = 0;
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

    bool OpenOutput(std::string* error) {
        if (!scratch_.Create(req_.outputPath, error)) {
            return false;
        }
        int rc = avformat_alloc_output_context2(&mux_, nullptr, "mp4", nullptr);
        if (rc < 0 || mux_ == nullptr) {
            *error = "cannot make an MP4 writer: " + AvText(rc);
            return false;
        }
        mux_->pb = scratch_.io();
        const AVStream* vs = input_.ctx->streams[video_];
        if (!OpenEncoder(vs, error)) {
            return false;
        }
        AVStream* vout = avformat_new_stream(mux_, nullptr);
        if (vout == nullptr || avcodec_parameters_from_context(vout->codecpar, encoder_.ctx) < 0) {
            *error = "out of memory";
            return false;
        }
        vout->time_base = encoder_.ctx->time_base;
        vout->sample_aspect_ratio = encoder_.ctx->sample_aspect_ratio;
        vout->avg_frame_rate = encoder_.ctx->framerate;
        videoOut_ = vout->index;
        if (audio_ >= 0) {
            const AVStream* as = input_.ctx->streams[audio_];
            AVStream* aout = avformat_new_stream(mux_, nullptr);
            if (aout == nullptr || avcodec_parameters_copy(aout->codecpar, as->codecpar) < 0) {
                *error = "out of memory";
                return false;
            }
            aout->codecpar->codec_tag = 0;
            aout->time_base = as->time_base;
            audioOut_ = aout->index;
            if (req_.removeSound && !MakeSilentAudioFrame(*as->codecpar, &silence_, error)) {
                return false;
            }
        }
        if ((rc = avformat_write_header(mux_, nullptr)) < 0) {
            *error = scratch_.writeError().empty() ? "cannot write the output: " + AvText(rc)
                                                   : scratch_.writeError();
            return false;
        }
        return true;
    }

    // Demux and decode: pictures and (when writing) the sound's packets, in
    // file order, into `decoded_`.
    // A stage that ends because the run was stopped or cancelled wakes the
    // others: they may be waiting on a queue it will no longer fill or empty
    // (a cancel flag is only polled, it wakes no one).
    struct WakeOthersOnStop {
        RunState& state;
        ~WakeOthersOnStop() {
            if (state.Stopped()) {
                state.Stop();
            }
        }
    };

    void ReadStage() {
        const WakeOthersOnStop wake{state_};
        AVPacket* packet = av_packet_alloc();
        int64_t videoPackets = 0;
        int decodeErrors = 0;
        bool ended = false;
        auto deliver = [&]() {
            // Every picture the decoder has ready.
            while (true) {
                AVFrame* frame = av_frame_alloc();
                const int rc = avcodec_receive_frame(decoder_.ctx, frame);
                if (rc < 0) {
                    av_frame_free(&frame);
                    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
                        return true;
                    }
                    if (++decodeErrors > kMaxDecodeErrors) {
                        state_.Fail("too many damaged frames in " + req_.sourcePath);
                        return false;
                    }
                    continue;
                }
                if (frame->format ==
                        static_cast<int>(reinterpret_cast<intptr_t>(decoder_.ctx->opaque)) &&
                    decoder_.ctx->hw_device_ctx != nullptr) {
                    AVFrame* sw = av_frame_alloc();
                    if (av_hwframe_transfer_data(sw, frame, 0) < 0) {
                        av_frame_free(&sw);
                        av_frame_free(&frame);
                        state_.Fail("cannot read a picture from the graphics hardware");
                        return false;
                    }
                    av_frame_copy_props(sw, frame);
                    av_frame_free(&frame);
                    frame = sw;
                }
                StageItem item;
                item.frame = frame;
                if (!decoded_.Push(std::move(item))) {
                    return false;
                }
            }
        };
        while (!state_.Stopped()) {
            const int rc = av_read_frame(input_.ctx, packet);
            const Clock::time_point busy = Clock::now();
            if (rc == AVERROR_EOF) {
                ended = true;
                break;
            }
            if (rc < 0) {
                state_.Fail("cannot read " + req_.sourcePath + ": " + AvText(rc));
                break;
            }
            if (packet->stream_index == video_) {
                ++videoPackets;
                const int sent = avcodec_send_packet(decoder_.ctx, packet);
                av_packet_unref(packet);
                if (sent < 0 && sent != AVERROR(EAGAIN) && ++decodeErrors > kMaxDecodeErrors) {
                    state_.Fail("too many damaged frames in " + req_.sourcePath);
                    break;
                }
                decodeBusy_ += Clock::now() - busy;
                if (!deliver()) {
                    break;
                }
            } else if (packet->stream_index == audio_ && writing_) {
                StageItem item;
                item.packet = av_packet_clone(packet);
                av_packet_unref(packet);
                if (item.packet == nullptr || !decoded_.Push(std::move(item))) {
                    break;
                }
            } else {
                av_packet_unref(packet);
            }
        }
        if (ended && !state_.Stopped()) {
            const int64_t expected = input_.ctx->streams[video_]->nb_frames;
            if (expected > 0 && videoPackets < expected) {
                state_.Fail(req_.sourcePath + " ends before its last frame (" +
                            std::to_string(videoPackets) + " of " + std::to_string(expected) +
                            "): the file is cut short or was removed");
            } else {
                const Clock::time_point busy = Clock::now();
                avcodec_send_packet(decoder_.ctx, nullptr);
                decodeBusy_ += Clock::now() - busy;
                if (deliver()) {
                    StageItem end;
                    end.end = true;
                    decoded_.Push(std::move(end));
                }
            }
        }
        av_packet_free(&packet);
    }

    AVFrame* Planar(AVFrame* frame) {
        if (DirectFormat(frame->format)) {
            return frame;
        }
        sws_ = sws_getCachedContext(sws_, frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), frame->width,
                                    frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr);
        AVFrame* out = av_frame_alloc();
        out->format = AV_PIX_FMT_YUV420P;
        out->width = frame->width;
        out->height = frame->height;
        if (sws_ == nullptr || av_frame_get_buffer(out, 0) < 0 ||
            sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, out->data,
                      out->linesize) < 0) {
            av_frame_free(&out);
            return nullptr;
        }
        av_frame_copy_props(out, frame);
        return out;
    }

    void Retouch(const YuvPicture& out) {
        std::vector<MaskRect> regions =
            req_.liveRegions != nullptr ? req_.liveRegions->Regions() : req_.regions;
        if (writing_) {
            for (const MaskRect& r : regions) {
                Pixelate(out, r, kConvertBandRows);
            }
        } else {
            if (req_.liveRegions != nullptr) {
                if (std::optional<MaskRect> d = req_.liveRegions->Dragged()) {
                    regions.push_back(*d);
                }
            }
            const YuvColor red = YuvFromRgb(255, 0, 0, bt709_, fullRange_);
            for (const MaskRect& r : regions) {
                FrameRegion(out, r, kPreviewFrameThickness, red);
            }
        }
        FillBand(out, kConvertBandRows, YuvFromRgb(0, 0, 0, bt709_, fullRange_));
    }

    // Unwrap and retouch every picture; packets pass through.
    void UnwrapStage() {
        const WakeOthersOnStop wake{state_};
        RowHelper helper;
        const double cpuStart = ThreadCpuSeconds();
        struct CpuNote {
            RowHelper& helper;
            double start;
            double* out;
            ~CpuNote() { *out = ThreadCpuSeconds() - start + helper.cpuSeconds(); }
        } note{helper, cpuStart, &unwrapCpu_};
        StageItem item;
        while (!state_.Stopped() && decoded_.Pop(&item)) {
            if (item.frame == nullptr) {
                const bool end = item.end;
                if (!finished_.Push(std::move(item)) || end) {
                    return;
                }
                continue;
            }
            const Clock::time_point busy = Clock::now();
            AVFrame* source = Planar(item.frame);
            if (source == nullptr) {
                state_.Fail("cannot convert a picture of " + req_.sourcePath);
                return;
            }
            if (!map_.Matches(source->width, source->height, source->linesize[0],
                              source->linesize[1])) {
                map_.Build(source->width, source->height, source->linesize[0], source->linesize[1],
                           kConvertWidth, kConvertHeight, kConvertBandRows);
            }
            AVFrame* out = av_frame_alloc();
            out->format = AV_PIX_FMT_YUV420P;
            out->width = kConvertWidth;
            out->height = kConvertHeight;
            if (out == nullptr || av_frame_get_buffer(out, 0) < 0) {
                av_frame_free(&out);
                if (source != item.frame) {
                    av_frame_free(&source);
                }
                state_.Fail("out of memory");
                return;
            }
            av_frame_copy_props(out, item.frame);
            out->pts = item.frame->best_effort_timestamp != AV_NOPTS_VALUE
                           ? item.frame->best_effort_timestamp
                           : item.frame->pts;
            const YuvPicture picture = ViewOf(out);
            const YuvPicture from = ViewOf(source);
            const std::function<void(int, int)> rows = [&](int begin, int end) {
                map_.Apply(from, picture, begin, end);
            };
            helper.Run(rows, kConvertBandRows, kConvertHeight);
            Retouch(picture);
            if (source != item.frame) {
                av_frame_free(&source);
            }
            item.Reset();
            item.frame = out;
            unwrapBusy_ += Clock::now() - busy;
            if (!finished_.Push(std::move(item))) {
                return;
            }
        }
    }

    bool WritePacket(AVPacket* packet) {
        const int rc = av_interleaved_write_frame(mux_, packet);
        if (rc < 0) {
            state_.Fail(scratch_.writeError().empty() ? "cannot write the output: " + AvText(rc)
                                                      : scratch_.writeError());
            return false;
        }
        return true;
    }

    bool DrainEncoder() {
        AVPacket* packet = av_packet_alloc();
        bool ok = true;
        while (ok) {
            const int rc = avcodec_receive_packet(encoder_.ctx, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
                break;
            }
            if (rc < 0) {
                state_.Fail("cannot encode the video: " + AvText(rc));
                ok = false;
                break;
            }
            av_packet_rescale_ts(packet, encoder_.ctx->time_base,
                                 mux_->streams[videoOut_]->time_base);
            packet->stream_index = videoOut_;
            ok = WritePacket(packet);
        }
        av_packet_free(&packet);
        return ok;
    }

    bool WriteSound(AVPacket* packet) {
        const AVStream* in = input_.ctx->streams[audio_];
        if (!silence_.empty()) {
            AVPacket* quiet = av_packet_alloc();
            if (quiet == nullptr || av_new_packet(quiet, static_cast<int>(silence_.size())) < 0) {
                av_packet_free(&quiet);
                state_.Fail("out of memory");
                return false;
            }
            std::memcpy(quiet->data, silence_.data(), silence_.size());
            av_packet_copy_props(quiet, packet);
            quiet->duration = packet->duration;
            av_packet_unref(packet);
            av_packet_move_ref(packet, quiet);
            av_packet_free(&quiet);
        }
        av_packet_rescale_ts(packet, in->time_base, mux_->streams[audioOut_]->time_base);
        packet->stream_index = audioOut_;
        packet->pos = -1;
        return WritePacket(packet);
    }

    void ReportProgress(int written) {
        if (!req_.progress) {
            return;
        }
        const int f = frameTotal_;
        const int g = static_cast<int>(static_cast<float>(req_.progressBase) *
                                       static_cast<float>(f) / 100.0f);
        const int k = std::min(written, f);
        req_.progress(g + static_cast<int>(static_cast<int64_t>(f - g) * k / f), f);
    }

    void Pace(const AVFrame* frame) {
        const AVStream* vs = input_.ctx->streams[video_];
        if (frame->pts == AV_NOPTS_VALUE) {
            return;
        }
        if (!paceStarted_) {
            paceStarted_ = true;
            paceStart_ = Clock::now();
            pacePts_ = frame->pts;
        }
        const double at = static_cast<double>(frame->pts - pacePts_) * av_q2d(vs->time_base);
        const Clock::time_point due = paceStart_ + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(at));
        // Sleep in short steps so that a stop is seen promptly.
        while (Clock::now() < due && !state_.Stopped()) {
            std::this_thread::sleep_for(
                std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(20)));
        }
    }

    void WriteStage() {
        StageItem item;
        int written = 0;
        ReportProgress(0);
        while (!state_.Stopped() && finished_.Pop(&item)) {
            if (item.end) {
                break;
            }
            const Clock::time_point busy = Clock::now();
            if (item.packet != nullptr) {
                if (!WriteSound(item.packet)) {
                    return;
                }
                encodeBusy_ += Clock::now() - busy;
                continue;
            }
            AVFrame* frame = item.frame;
            if (req_.pictureSink) {
                if (req_.paced) {
                    Pace(frame);
                }
                ConvertedPicture p;
                p.picture = ViewOf(frame);
                p.bt709 = bt709_;
                p.fullRange = fullRange_;
                p.index = written;
                p.timeSec = frame->pts == AV_NOPTS_VALUE
                                ? 0.0
                                : static_cast<double>(frame->pts) *
                                      av_q2d(input_.ctx->streams[video_]->time_base);
                req_.pictureSink(p);
            }
            if (writing_) {
                frame->pict_type = AV_PICTURE_TYPE_NONE;
                const Clock::time_point encodeStart = Clock::now();
                const int rc = avcodec_send_frame(encoder_.ctx, frame);
                if (rc < 0) {
                    state_.Fail("cannot encode the video: " + AvText(rc));
                    return;
                }
                if (!DrainEncoder()) {
                    return;
                }
                encodeBusy_ += Clock::now() - encodeStart;
            }
            ++written;
            stats_.frames = written;
            ReportProgress(written);
        }
        if (state_.Stopped() || !item.end) {
            return;
        }
        if (written == 0) {
            state_.Fail(req_.sourcePath + ": no picture could be decoded");
            return;
        }
        if (writing_) {
            const Clock::time_point busy = Clock::now();
            avcodec_send_frame(encoder_.ctx, nullptr);
            if (!DrainEncoder()) {
                return;
            }
            const int rc = av_write_trailer(mux_);
            if (rc < 0) {
                state_.Fail(scratch_.writeError().empty() ? "cannot write the output: " + AvText(rc)
                                                          : scratch_.writeError());
                return;
            }
            avio_flush(mux_->pb);
            if (mux_->pb->error < 0) {
                state_.Fail(scratch_.writeError().empty()
                                ? "cannot write the output: " + AvText(mux_->pb->error)
                                : scratch_.writeError());
                return;
            }
            encodeBusy_ += Clock::now() - busy;
        }
        complete_ = true;
    }

    const ConvertRequest& req_;
    const bool writing_;
    FrameQueue decoded_;
    FrameQueue finished_;
    RunState state_;

    FormatInput input_;
    CodecContext decoder_;
    BufferRef hwDevice_;
    CodecContext encoder_;
    ScratchFile scratch_;
    AVFormatContext* mux_ = nullptr;
    SwsContext* sws_ = nullptr;
    UnwrapMap map_;
    std::vector<uint8_t> silence_;
    int video_ = -1;
    int audio_ = -1;
    int videoOut_ = -1;
    int audioOut_ = -1;
    int frameTotal_ = 1;
    bool bt709_ = true;
    bool fullRange_ = false;
    bool complete_ = false;
    bool paceStarted_ = false;
    Clock::time_point paceStart_;
    int64_t pacePts_ = 0;
    ConvertStats stats_;
    Clock::duration decodeBusy_{};
    Clock::duration unwrapBusy_{};
    double unwrapCpu_ = 0;
    Clock::duration encodeBusy_{};
};

} // namespace

ConvertResult ConvertMovie(const ConvertRequest& request) {
    if (!request.outputPath.empty()) {
        std::error_code ec;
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
    if (vs->duration > 0) {
        duration = static_cast<double>(vs->duration) * av_q2d(vs->time_base);
    } else if (input.ctx->duration > 0) {
        duration = static_cast<double>(input.ctx->duration) / AV_TIME_BASE;
    }
    e.durationSec = duration;
    e.frames = static_cast<int>(vs->nb_frames);
    double audioBytes = 0;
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
    e.outputBytes = static_cast<uint64_t>(static_cast<double>(kConvertBitRate) / 8.0 * duration +
                                          audioBytes + header);
    e.peakBytes = 2 * e.outputBytes;
    e.ok = true;
    return e;
}

std::string ConvertedName(const std::string& folder, const std::string& sourcePath) {
    return (std::filesystem::path(folder) /
            ("YM01_" + std::filesystem::path(sourcePath).filename().string()))
        .string();
}

} // namespace player
