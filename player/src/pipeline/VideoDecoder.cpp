/*
 * Decodes one video stream with libavcodec on a thread of its own and hands presentable frames to
 * a VideoMixer. Open sets up the codec and the output format; Start launches the thread, which
 * reads packets tagged with a serial from a PacketQueue, decodes them and passes each picture
 * through ToPresentable and HandleFrame. A change of serial flushes the codec and resets the
 * per-run state. Pictures that end at or before the target SetTarget gives for that serial are
 * held rather than shown, and the pacing decision may drop pictures or skip packets up to the next
 * key frame. Stop joins the thread.
 */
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

// These formats go to the mixer unconverted: planar 4:2:0 in either range, and NV12.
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

// Writes the failure reason to *error, which must not be null, and returns false.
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
    // Hardware pictures are downloaded as NV12; software output keeps a presentable format, and
    // any other format is converted to YUV420P.
    format_.pixelFormat =
        decoder_.UsesHardware() ? AV_PIX_FMT_NV12 : (Presentable(src) ? src : AV_PIX_FMT_YUV420P);
    format_.fullRange =
        stream->codecpar->color_range == AVCOL_RANGE_JPEG || src == AV_PIX_FMT_YUVJ420P;
    // avg_frame_rate is used first and r_frame_rate otherwise. A rate of 25/1 gives a frame of
    // 400000 (40 ms); with no rate, a 30 fps frame of 333333 is assumed.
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

// The queue, mixer and clock are used by the thread until Stop returns. startPts_ is subtracted
// from every timestamp, so a picture at startPts_ gets time 0.
void VideoDecoder::Start(PacketQueue* queue, VideoMixer* mixer, const PresentationClock* clock,
                         int64_t startPts) {
    queue_ = queue;
    mixer_ = mixer;
    clock_ = clock;
    startPts_ = startPts;
    stop_ = false;
    thread_ = std::thread([this] { ThreadProc(); });
}

// The thread checks stop_ before each packet and after each picture; Get returns within 50 ms on
// an empty queue, so an idle thread sees the flag within about that time.
void VideoDecoder::Stop() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

// The target applies only to pictures of the same serial; all others use target 0, so they are
// never held.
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

// Returns the input, swFrame_ or converted_, or null when the download, the scaler or the buffer
// allocation fails; swFrame_ and converted_ are overwritten by the next call.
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
    // A presentable format that differs from format_ is passed through as it is.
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

// Returns false only when the mixer refuses a picture; skipped, held and thinned pictures return
// true, so decoding goes on.
bool VideoDecoder::HandleFrame(AVFrame* decoded, int serial) {
    int64_t pts = decoded->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        pts = decoded->pts;
    }
    // Time from the start in 100 ns units: with a time_base of 1/90000, pts - startPts_ = 90000
    // gives 10,000,000, one second. A picture with no timestamp gets time 0.
    const int64_t time =
        pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts - startPts_, stream_->time_base, kHns);
    // pkt_duration is rescaled the same way; without it the stream's frame duration is used, and a
    // duration that rescales to 0 also falls back to it.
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
    // With a target of 5 s, a picture at 4.96 s lasting 0.04 s ends at 5.0 s, so it is held and
    // replaces the one held before; the next picture, which covers the target, is sent.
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
    // From here on the seek target has been reached: the held picture is no longer needed, and the
    // loop filter may be skipped.
    hasHeld_ = false;
    pastTarget_ = true;
    PacingClock now;
    if (clock_ != nullptr) {
        now.running = clock_->IsRunning() && clock_->Rate() > 0;
        now.now = clock_->GetTime();
        now.rate = clock_->Rate();
        now.wallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    }
    const PacingDecision pace =
        pacing_.Decide({time, duration, decoded->key_frame != 0}, now, thinning_, fastForward_);
    // AV_NOPTS_VALUE is the smallest int64, so when no key packet has been sent since the serial
    // changed, the skip always starts.
    if (pace.skipToKey && keySent_ <= pts) {
        // (A key frame sent after this picture already starts a later group.)
        skipping_ = true;
    }
    if (!pace.keep) {
        ++thinned_;
        // A converted or downloaded picture is released here; the decoder's own frame is unreffed
        // by ThreadProc.
        if (frame != decoded) {
            av_frame_unref(frame);
        }
        return true;
    }
    // The mixer gets a new reference, which is freed here once PutFrame returns; a failed
    // allocation or reference drops only this picture.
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

// Loops until stop_ is set or the queue is aborted; current is the serial being decoded (-1 before
// the first packet), and ended records that the codec was drained.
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
        // A new serial flushes the codec, except on the first packet of a fresh codec; after a
        // drain, the codec needs this flush before it takes new packets.
        if (serial != current) {
            if (current >= 0 || ended) {
                avcodec_flush_buffers(decoder_.Context());
            }
            current = serial;
            hasHeld_ = false;
            ended = false;
            pastTarget_ = false;
            skipping_ = false;
            keySent_ = AV_NOPTS_VALUE;
            pacing_.Restart();
        }
        if (r == PacketQueue::Result::Packet && skipping_) {
            // Behind the clock: what precedes the next key frame is not
            // decoded at all. Dropping whole packets (rather than asking the
            // codec to discard them) keeps every picture the frame threads
            // still decode whole: none of them misses a reference.
            if ((packet->flags & AV_PKT_FLAG_KEY) == 0) {
                av_packet_unref(packet);
                continue;
            }
            skipping_ = false;
        }
        // keySent_ keeps the pts of the last key packet sent, or its dts when it has no pts.
        if (r == PacketQueue::Result::Packet && (packet->flags & AV_PKT_FLAG_KEY) != 0) {
            keySent_ = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        }
        // Fast-forward cannot show the loop filter's work; the picture a seek
        // asked for and everything at normal speed keep it.
        decoder_.Context()->skip_loop_filter =
            fastForward_ && pastTarget_ && clock_ != nullptr && clock_->IsRunning()
                ? AVDISCARD_ALL
                : AVDISCARD_DEFAULT;
        const Clock::time_point sendStart = Clock::now();
        int sent = 0;
        // At End, a null packet drains the pictures still inside the codec.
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
        // On End, unless the mixer refused a picture, the held picture is sent first (the target
        // lay past the last picture), then the end-of-stream marker; ended makes the next serial
        // flush the codec.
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
