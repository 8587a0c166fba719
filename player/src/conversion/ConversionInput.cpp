#include "Conversion.h"

#include <algorithm>

namespace player::conversion {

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
        frameTotal_ = static_cast<int>(static_cast<double>(input_.ctx->duration) / AV_TIME_BASE *
                                       av_q2d(vs->avg_frame_rate));
    }
    frameTotal_ = std::max(frameTotal_, 1);
    bt709_ = !(par->color_space == AVCOL_SPC_BT470BG || par->color_space == AVCOL_SPC_SMPTE170M);
    fullRange_ = par->color_range == AVCOL_RANGE_JPEG || par->format == AV_PIX_FMT_YUVJ420P;
    return true;
}

void Conversion::TryHardware(const AVCodec* codec) {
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

void Conversion::ReadStage() {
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

AVFrame* Conversion::Planar(AVFrame* frame) {
    if (DirectFormat(frame->format)) {
        return frame;
    }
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
    av_frame_copy_props(out, frame);
    return out;
}

} // namespace player::conversion
