#include "player/VideoDecoder.h"

#include "player/PacketQueue.h"
#include "player/PresentationClock.h"
#include "player/VideoMixer.h"

#include <chrono>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace player {

namespace {

constexpr AVRational kHns{1, 10000000};

bool Presentable(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P ||
           format == AV_PIX_FMT_NV12;
}

} // namespace

VideoDecoder::~VideoDecoder() {
    Stop();
    sws_freeContext(sws_);
    av_frame_free(&swFrame_);
    av_frame_free(&converted_);
    av_frame_free(&held_);
}

bool VideoDecoder::Open(AVStream* stream, bool hardware, std::string* error) {
    stream_ = stream;
    const DecoderSetupResult opened = decoder_.Open(stream, hardware);
    if (!opened) {
        switch (opened.failure) {
        case DecoderSetupFailure::NoDecoder:
            *error = "no decoder for the video stream";
            break;
        case DecoderSetupFailure::NoContext:
            *error = "cannot set up the video decoder";
            break;
        default:
            *error = "cannot open the video decoder";
            break;
        }
        return false;
    }
    swFrame_ = av_frame_alloc();
    converted_ = av_frame_alloc();
    held_ = av_frame_alloc();
    format_.width = stream->codecpar->width;
    format_.height = stream->codecpar->height;
    const int src = stream->codecpar->format;
    format_.pixelFormat =
        decoder_.UsesHardware() ? AV_PIX_FMT_NV12 : (Presentable(src) ? src : AV_PIX_FMT_YUV420P);
    format_.fullRange =
        stream->codecpar->color_range == AVCOL_RANGE_JPEG || src == AV_PIX_FMT_YUVJ420P;
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
        rate = stream->r_frame_rate;
    }
    if (rate.num > 0 && rate.den > 0) {
        format_.frameRateNum = rate.num;
        format_.frameRateDen = rate.den;
        frameDuration_ = av_rescale(kHnsPerSecond, rate.den, rate.num);
    } else {
        frameDuration_ = kHnsPerSecond / 30;
    }
    if (format_.width <= 0 || format_.height <= 0) {
        *error = "the video stream has no frame size";
        return false;
    }
    return true;
}

void VideoDecoder::Start(PacketQueue* queue, VideoMixer* mixer, const PresentationClock* clock,
                         int64_t startPts) {
    queue_ = queue;
    mixer_ = mixer;
    clock_ = clock;
    startPts_ = startPts;
    stop_ = false;
    thread_ = std::thread([this] { ThreadProc(); });
}

void VideoDecoder::Stop() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void VideoDecoder::SetTarget(int serial, int64_t time) {
    std::lock_guard lock(lock_);
    targetSerial_ = serial;
    targetTime_ = time;
}

int VideoDecoder::ThreadCount() const {
    return decoder_.Context() != nullptr ? decoder_.Context()->thread_count : 0;
}

std::vector<double> VideoDecoder::DecodeTimes() const {
    std::lock_guard lock(lock_);
    return decodeMs_;
}

AVFrame* VideoDecoder::ToPresentable(AVFrame* frame) {
    AVFrame* src = frame;
    if (decoder_.IsHardwareFrame(frame)) {
        av_frame_unref(swFrame_);
        swFrame_->format = AV_PIX_FMT_NV12;
        if (av_hwframe_transfer_data(swFrame_, frame, 0) < 0) {
            return nullptr;
        }
        av_frame_copy_props(swFrame_, frame);
        src = swFrame_;
    }
    if (src->format == format_.pixelFormat && src->width == format_.width &&
        src->height == format_.height) {
        return src;
    }
    if (Presentable(src->format) && src->width == format_.width && src->height == format_.height) {
        return src; // the layout can change between NV12 and planar at a fallback
    }
    // Anything else (10-bit, 4:2:2 ...) becomes planar 4:2:0 of the stream's size.
    sws_ = sws_getCachedContext(
        sws_, src->width, src->height, static_cast<AVPixelFormat>(src->format), format_.width,
        format_.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (sws_ == nullptr) {
        return nullptr;
    }
    av_frame_unref(converted_);
    converted_->format = AV_PIX_FMT_YUV420P;
    converted_->width = format_.width;
    converted_->height = format_.height;
    if (av_frame_get_buffer(converted_, 0) < 0) {
        return nullptr;
    }
    sws_scale(sws_, src->data, src->linesize, 0, src->height, converted_->data,
              converted_->linesize);
    av_frame_copy_props(converted_, src);
    if (src->format == AV_PIX_FMT_YUVJ422P || src->format == AV_PIX_FMT_YUVJ444P ||
        src->format == AV_PIX_FMT_YUVJ440P || src->format == AV_PIX_FMT_YUVJ411P) {
        // The converter brought a full-range "J" picture down to limited
        // range on the way; the tag must say so.
        converted_->color_range = AVCOL_RANGE_MPEG;
    }
    return converted_;
}

bool VideoDecoder::HandleFrame(AVFrame* decoded, int serial) {
    int64_t pts = decoded->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        pts = decoded->pts;
    }
    const int64_t time =
        pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts - startPts_, stream_->time_base, kHns);
    int64_t duration = decoded->pkt_duration > 0
                           ? av_rescale_q(decoded->pkt_duration, stream_->time_base, kHns)
                           : frameDuration_;
    if (duration <= 0) {
        duration = frameDuration_;
    }
    int64_t target = 0;
    {
        std::lock_guard lock(lock_);
        target = targetSerial_ == serial ? targetTime_ : 0;
    }
    AVFrame* frame = ToPresentable(decoded);
    if (frame == nullptr) {
        return true; // an undecodable picture is skipped
    }
    if (time + duration <= target) {
        // Before the target: keep it in case the stream ends before the target.
        av_frame_unref(held_);
        if (av_frame_ref(held_, frame) == 0) {
            held_->pts = time;
            held_->pkt_duration = duration;
            hasHeld_ = true;
        }
        return true;
    }
    hasHeld_ = false;
    pastTarget_ = true;
    if (clock_ != nullptr && clock_->IsRunning() && clock_->Rate() > 0 && !Keep(time, duration)) {
        ++thinned_;
        av_frame_unref(frame);
        return true;
    }
    if (clock_ == nullptr || clock_->GetTime() - (time + duration) <= kHnsPerSecond / 2) {
        decoder_.Context()->skip_frame = AVDISCARD_DEFAULT;
    }
    lastShownTime_ = time;
    lastDelivered_ = std::chrono::steady_clock::now();
    AVFrame* out = av_frame_alloc();
    if (out == nullptr || av_frame_ref(out, frame) < 0) {
        av_frame_free(&out);
        return true;
    }
    if (frame != decoded) {
        av_frame_unref(frame);
    }
    const bool ok = mixer_->PutFrame(out, time, duration, serial);
    av_frame_free(&out);
    return ok;
}

bool VideoDecoder::Keep(int64_t time, int64_t duration) {
    const int64_t now = clock_->GetTime();
    const int64_t lateBy = now - (time + duration);
    if (lateBy > kHnsPerSecond / 2) {
        // Far behind: skip to the next key frame so that the picture catches
        // up with the clock. When nothing was shown for 100 ms the late
        // picture still is, so that the view keeps moving while whole groups
        // are skipped.
        if (std::chrono::steady_clock::now() - lastDelivered_ > std::chrono::milliseconds(100)) {
            return true;
        }
        decoder_.Context()->skip_frame = AVDISCARD_NONKEY;
        return false;
    }
    if (!thinning_ || lastShownTime_ < 0 || time < lastShownTime_) {
        return true;
    }
    // Thinned: one picture per frame period of the screen, which is `rate`
    // frames of the movie. A picture still due is handed on when it lies a
    // screen period after the last one. A late one means the decoder is
    // behind the clock: it is the newest picture there is and the next one
    // comes later still, so it is always shown (throwing it away would only
    // leave the screen standing while the decoder spends the same time).
    if (lateBy < 0) {
        const int64_t period = static_cast<int64_t>(static_cast<double>(duration) * clock_->Rate());
        return time - lastShownTime_ >= period - duration / 2;
    }
    return true;
}

void VideoDecoder::ThreadProc() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int current = -1;
    bool ended = false;
    // Time spent inside the decoder's calls since the last picture came out
    // (waiting for the presenter is not counted).
    double codecMs = 0.0;
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    };
    while (!stop_) {
        int serial = 0;
        const PacketQueue::Result r = queue_->Get(packet, &serial, 50);
        if (r == PacketQueue::Result::Aborted) {
            break;
        }
        if (r == PacketQueue::Result::Timeout) {
            continue;
        }
        if (serial != current) {
            if (current >= 0 || ended) {
                avcodec_flush_buffers(decoder_.Context());
            }
            decoder_.Context()->skip_frame = AVDISCARD_DEFAULT;
            current = serial;
            hasHeld_ = false;
            ended = false;
            pastTarget_ = false;
            lastShownTime_ = -1;
        }
        // Fast-forward cannot show the loop filter's work; the picture a seek
        // asked for and everything at normal speed keep it.
        decoder_.Context()->skip_loop_filter =
            fastForward_ && pastTarget_ && clock_ != nullptr && clock_->IsRunning()
                ? AVDISCARD_ALL
                : AVDISCARD_DEFAULT;
        const Clock::time_point sendStart = Clock::now();
        int sent = 0;
        if (r == PacketQueue::Result::End) {
            sent = avcodec_send_packet(decoder_.Context(), nullptr); // drain
        } else {
            sent = avcodec_send_packet(decoder_.Context(), packet);
            av_packet_unref(packet);
            if (sent < 0 && sent != AVERROR(EAGAIN) && decoder_.UsesHardware()) {
                // The hardware gave up: continue in software from the next key frame.
                decoder_.SwitchToSoftware();
                format_.pixelFormat = AV_PIX_FMT_YUV420P;
            }
        }
        codecMs += since(sendStart);
        bool keep = true;
        for (;;) {
            const Clock::time_point receiveStart = Clock::now();
            const int got = avcodec_receive_frame(decoder_.Context(), frame);
            codecMs += since(receiveStart);
            if (got < 0) {
                break;
            }
            {
                std::lock_guard lock(lock_);
                decodeMs_.push_back(codecMs);
            }
            codecMs = 0.0;
            keep = HandleFrame(frame, serial);
            av_frame_unref(frame);
            if (!keep || stop_) {
                break;
            }
        }
        if (r == PacketQueue::Result::End && keep) {
            if (hasHeld_) {
                // Asked for a time past the last picture: show the last one.
                AVFrame* out = av_frame_alloc();
                if (out != nullptr && av_frame_ref(out, held_) == 0) {
                    mixer_->PutFrame(out, held_->pts, held_->pkt_duration, serial);
                }
                av_frame_free(&out);
                hasHeld_ = false;
            }
            mixer_->PutEndOfStream(serial);
            ended = true;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
}

} // namespace player
