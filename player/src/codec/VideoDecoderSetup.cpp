#include "player/VideoDecoderSetup.h"

#include <cstdint>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace player {

namespace {

// The device kinds tried, in order of preference.
constexpr AVHWDeviceType kDeviceKinds[] = {AV_HWDEVICE_TYPE_VAAPI, AV_HWDEVICE_TYPE_VDPAU,
                                           AV_HWDEVICE_TYPE_CUDA};

// The context's `opaque` carries the hardware's pixel format to the format
// callback, which has no other way to know it.
AVPixelFormat PickFormat(AVCodecContext* ctx, const AVPixelFormat* formats) {
    const auto wanted = static_cast<AVPixelFormat>(reinterpret_cast<intptr_t>(ctx->opaque));
    for (const AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == wanted) {
            return *p;
        }
    }
    // No hardware surface for this stream: the first software format.
    for (const AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; ++p) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(*p);
        if (d != nullptr && (d->flags & AV_PIX_FMT_FLAG_HWACCEL) == 0) {
            return *p;
        }
    }
    return formats[0];
}

// The pixel format the codec decodes into on a device of `kind`, or -1.
int HardwareFormat(const AVCodec* codec, AVHWDeviceType kind) {
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
        if (config == nullptr) {
            return -1;
        }
        if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) != 0 &&
            config->device_type == kind) {
            return config->pix_fmt;
        }
    }
}

} // namespace

bool DeviceNodePresent(AVHWDeviceType kind, const std::filesystem::path& root) {
    std::error_code ec;
    bool render = false;
    for (const auto& entry : std::filesystem::directory_iterator(root / "dri", ec)) {
        render = render || entry.path().filename().string().rfind("renderD", 0) == 0;
    }
    const bool nvidia = std::filesystem::exists(root / "nvidiactl", ec);
    switch (kind) {
    case AV_HWDEVICE_TYPE_VAAPI:
        return render;
    case AV_HWDEVICE_TYPE_VDPAU:
        return render || nvidia;
    case AV_HWDEVICE_TYPE_CUDA:
        return nvidia;
    default:
        return true;
    }
}

VideoDecoderSetup::~VideoDecoderSetup() {
    Release();
}

void VideoDecoderSetup::Release() {
    avcodec_free_context(&ctx_);
    av_buffer_unref(&device_);
    hwPixelFormat_ = -1;
}

DecoderSetupResult VideoDecoderSetup::Open(const AVStream* stream, bool hardware,
                                           const std::filesystem::path& deviceRoot) {
    stream_ = stream;
    const DecoderSetupResult hw = OpenContext(hardware, deviceRoot);
    if (hw || !UsesHardware()) {
        return hw;
    }
    // The decoder refused the device: software, silently.
    return OpenContext(false, deviceRoot);
}

DecoderSetupResult VideoDecoderSetup::SwitchToSoftware() {
    return OpenContext(false, kDeviceNodeRoot);
}

DecoderSetupResult VideoDecoderSetup::OpenContext(bool hardware,
                                                  const std::filesystem::path& deviceRoot) {
    Release();
    const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (codec == nullptr) {
        return {DecoderSetupFailure::NoDecoder, 0};
    }
    name_ = codec->name;
    ctx_ = avcodec_alloc_context3(codec);
    if (ctx_ == nullptr || avcodec_parameters_to_context(ctx_, stream_->codecpar) < 0) {
        return {DecoderSetupFailure::NoContext, 0};
    }
    ctx_->pkt_timebase = stream_->time_base;
    // Frame threads decode several pictures at once, slice threads split one
    // picture. FFmpeg sizes them to the machine (one more frame thread than
    // cores, so that a core is never idle while the decoding thread waits
    // for the stage after it); the count is read back after opening.
    ctx_->thread_count = 0;
    ctx_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (hardware && AttachDevice(codec, deviceRoot)) {
        name_ += std::string("+") + av_hwdevice_get_type_name(
                                        reinterpret_cast<AVHWDeviceContext*>(device_->data)->type);
    }
    const int rc = avcodec_open2(ctx_, codec, nullptr);
    if (rc < 0) {
        return {DecoderSetupFailure::OpenFailed, rc};
    }
    return {};
}

bool VideoDecoderSetup::AttachDevice(const AVCodec* codec,
                                     const std::filesystem::path& deviceRoot) {
    for (AVHWDeviceType kind : kDeviceKinds) {
        if (!DeviceNodePresent(kind, deviceRoot)) {
            continue;
        }
        const int pixfmt = HardwareFormat(codec, kind);
        if (pixfmt < 0) {
            continue;
        }
        AVBufferRef* device = nullptr;
        if (av_hwdevice_ctx_create(&device, kind, nullptr, nullptr, 0) == 0) {
            device_ = device;
            hwPixelFormat_ = pixfmt;
            ctx_->hw_device_ctx = av_buffer_ref(device);
            ctx_->opaque = reinterpret_cast<void*>(static_cast<intptr_t>(pixfmt));
            ctx_->get_format = PickFormat;
            return true;
        }
    }
    return false;
}

bool VideoDecoderSetup::IsHardwareFrame(const AVFrame* frame) const {
    return hwPixelFormat_ >= 0 && frame->format == hwPixelFormat_;
}

} // namespace player
