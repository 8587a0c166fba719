// The one way a video decoder is set up, shared by the player and the
// upload conversion: FFmpeg's frame and slice threads sized to the machine;
// with hardware decoding asked for, the first kind of device (VA-API, VDPAU,
// CUDA) whose device node the machine has and that FFmpeg opens; the
// software decoder, without a word, when there is none or the decoder
// refuses the device. A kind whose node is missing is not even asked: its
// libraries would complain on stderr about a device that cannot be there.
#pragma once

#include <filesystem>
#include <string>

extern "C" {
#include <libavutil/hwcontext.h>
}

struct AVBufferRef;
struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVStream;

namespace player {

// Where the device nodes are: the system's, or a folder a test lays out.
inline const std::filesystem::path kDeviceNodeRoot{"/dev"};

// Whether `root` holds the device node a kind of hardware decoder works
// through: a DRM render node (dri/renderD*) for VA-API and VDPAU (whose
// drivers sit on the same kernel drivers), the NVIDIA control node
// (nvidiactl) for CUDA and VDPAU. Other kinds are not checked.
bool DeviceNodePresent(AVHWDeviceType kind, const std::filesystem::path& root);

enum class DecoderSetupFailure {
    None,
    NoDecoder,  // FFmpeg has no decoder for the stream's codec
    NoContext,  // the context or the stream's parameters could not be set up
    OpenFailed, // the software decoder refused to open (`code` says why)
};

struct DecoderSetupResult {
    DecoderSetupFailure failure = DecoderSetupFailure::None;
    int code = 0; // FFmpeg's error for OpenFailed
    explicit operator bool() const { return failure == DecoderSetupFailure::None; }
};

// An opened decoder context and the hardware device it may hold; both freed
// with it.
class VideoDecoderSetup {
public:
    VideoDecoderSetup() = default;
    ~VideoDecoderSetup();
    VideoDecoderSetup(const VideoDecoderSetup&) = delete;
    VideoDecoderSetup& operator=(const VideoDecoderSetup&) = delete;

    DecoderSetupResult Open(const AVStream* stream, bool hardware,
                            const std::filesystem::path& deviceRoot = kDeviceNodeRoot);
    // Opens the same stream again in software: the hardware gave up
    // mid-stream. Decoding continues from the next key frame.
    DecoderSetupResult SwitchToSoftware();

    AVCodecContext* Context() const { return ctx_; }
    bool UsesHardware() const { return device_ != nullptr; }
    // Whether a decoded picture lies in the hardware's memory; such a
    // picture is read back with av_hwframe_transfer_data.
    bool IsHardwareFrame(const AVFrame* frame) const;
    // The decoder's name, with the device kind when it decodes in hardware
    // ("h264+vaapi").
    const std::string& Name() const { return name_; }

private:
    DecoderSetupResult OpenContext(bool hardware, const std::filesystem::path& deviceRoot);
    bool AttachDevice(const AVCodec* codec, const std::filesystem::path& deviceRoot);
    void Release();

    const AVStream* stream_ = nullptr;
    AVCodecContext* ctx_ = nullptr;
    AVBufferRef* device_ = nullptr;
    int hwPixelFormat_ = -1;
    std::string name_;
};

} // namespace player
