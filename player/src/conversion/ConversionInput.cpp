/*
 * Opens the source movie and runs the conversion's first stage. OpenSource finds the video stream
 * and the best audio stream, opens the decoder, and works out the frame total and the colour flags
 * that later stages read. ReadStage then runs on its own thread. It decodes video packets and
 * pushes into decoded_ each picture, each audio packet (only when writing) and a final end marker.
 * Planar converts a decoded picture of any other layout to planar 4:2:0 for the unwrap stage,
 * reusing one cached scaler.
 */
#include "Conversion.h"

#include <algorithm>

namespace player::conversion {

bool Conversion::OpenSource(std::string* error) {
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
    // The audio stream is chosen relative to the video stream. Any negative result, not only "not
    // found", is folded into -1, which later means "no audio".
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
    const DecoderSetupResult opened = decoder_.Open(vs, req_.hardwareDecode, req_.deviceRoot);
    if (!opened) {
        switch (opened.failure) {
        case DecoderSetupFailure::NoDecoder:
            *error = req_.sourcePath + ": no decoder for its video";
            break;
        case DecoderSetupFailure::NoContext:
            *error = "out of memory";
            break;
        default:
            *error = req_.sourcePath + ": cannot decode its video: " + AvText(opened.code);
            break;
        }
        return false;
    }
    stats_.decoder = decoder_.Name();
    // The request's count wins when it is positive; otherwise the container's frame count is used,
    // then duration times frame rate.
    frameTotal_ = req_.frameTotal;
    if (frameTotal_ <= 0) {
        frameTotal_ = static_cast<int>(vs->nb_frames);
    }
    // The duration is in AV_TIME_BASE units, so 60,000,000 at 30 fps gives 60 * 30 = 1800 frames.
    if (frameTotal_ <= 0 && vs->avg_frame_rate.num > 0 && input_.ctx->duration > 0) {
        frameTotal_ = static_cast<int>(static_cast<double>(input_.ctx->duration) / AV_TIME_BASE *
                                       av_q2d(vs->avg_frame_rate));
    }
    // The floor of 1 keeps ReportProgress from dividing by zero when no count can be found.
    frameTotal_ = std::max(frameTotal_, 1);
    // Anything not tagged BT470BG or SMPTE170M, including an unspecified space, is treated as
    // BT.709 when colours are made for the overlay and the region marks.
    bt709_ = !(par->color_space == AVCOL_SPC_BT470BG || par->color_space == AVCOL_SPC_SMPTE170M);
    // Full range comes either from the range tag or from the JPEG pixel format, which implies it.
    fullRange_ = par->color_range == AVCOL_RANGE_JPEG || par->format == AV_PIX_FMT_YUVJ420P;
    return true;
}

void Conversion::ReadStage() {
    const WakeOthersOnStop wake{state_};
    AVPacket* packet = av_packet_alloc();
    int64_t videoPackets = 0;
    int decodeErrors = 0;
    bool ended = false;
    // Returns false only when the run must end, so the caller stops reading. EAGAIN and EOF both
    // mean nothing more is ready and return true.
    auto deliver = [&]() {
        // Every picture the decoder has ready.
        while (true) {
            AVFrame* frame = av_frame_alloc();
            const int rc = avcodec_receive_frame(decoder_.Context(), frame);
            if (rc < 0) {
                av_frame_free(&frame);
                if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
                    return true;
                }
                // Receive errors share the damaged-packet budget with the send errors below. Each
                // one is skipped until the budget is exceeded.
                if (++decodeErrors > kMaxDecodeErrors) {
                    state_.Fail("too many damaged frames in " + req_.sourcePath);
                    return false;
                }
                continue;
            }
            // Pictures in graphics memory are copied to system memory, with their timestamps and
            // other properties, because the later stages read the planes directly.
            if (decoder_.IsHardwareFrame(frame)) {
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
            // Push fails once the run stops and the queue is aborted, which ends the delivery.
            if (!decoded_.Push(std::move(item))) {
                return false;
            }
        }
    };
    while (!state_.Stopped()) {
        const int rc = av_read_frame(input_.ctx, packet);
        // Only the send and the decoding count toward decodeBusy_. The read itself and any wait on
        // a full queue inside deliver are left out.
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
            const int sent = avcodec_send_packet(decoder_.Context(), packet);
            av_packet_unref(packet);
            // EAGAIN from sending is not counted as damage. Any other failure uses one unit of the
            // kMaxDecodeErrors budget.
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
            // The clone holds its own reference, so the read packet can be unreferenced and reused
            // for the next read.
            if (item.packet == nullptr || !decoded_.Push(std::move(item))) {
                break;
            }
        } else {
            av_packet_unref(packet);
        }
    }
    if (ended && !state_.Stopped()) {
        // A clean end of file with fewer video packets than the container announced means the file
        // is truncated. That is reported instead of flushing. With no announced count (0) the
        // check is skipped.
        const int64_t expected = input_.ctx->streams[video_]->nb_frames;
        if (expected > 0 && videoPackets < expected) {
            state_.Fail(req_.sourcePath + " ends before its last frame (" +
                        std::to_string(videoPackets) + " of " + std::to_string(expected) +
                        "): the file is cut short or was removed");
        } else {
            const Clock::time_point busy = Clock::now();
            // A null packet puts the decoder into draining mode, so the final deliver returns the
            // pictures it held back. The end marker follows only when all of them were queued.
            avcodec_send_packet(decoder_.Context(), nullptr);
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

AVFrame* Conversion::Planar(AVFrame* frame) {
    // Pictures already in planar 4:2:0 are returned as they are, so the caller must free the
    // result only when it differs from the input.
    if (DirectFormat(frame->format)) {
        return frame;
    }
    // The cached context is rebuilt only when the source size or format changes. The output keeps
    // the input's size; only the layout changes.
    sws_ = sws_getCachedContext(
        sws_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    AVFrame* out = av_frame_alloc();
    out->format = AV_PIX_FMT_YUV420P;
    out->width = frame->width;
    out->height = frame->height;
    if (sws_ == nullptr || av_frame_get_buffer(out, 0) < 0 ||
        sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, out->data, out->linesize) <
            0) {
        av_frame_free(&out);
        return nullptr;
    }
    // Timestamps and other properties follow the picture, so later code can read them from either
    // frame.
    av_frame_copy_props(out, frame);
    return out;
}

} // namespace player::conversion
