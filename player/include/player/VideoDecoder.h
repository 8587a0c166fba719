// The video decoder thread: packets of one serial in, pictures out to the
// mixer. After a seek it decodes from the key frame before the target and
// hands on only the picture on screen at the target time. While playing it
// keeps the picture with the clock (`DecodePacing`): behind it, the packets
// up to the next key frame are not decoded; thinned (above x2), at most one
// picture per frame period of the screen is handed on, the one due then or,
// when the decoder cannot keep up, the newest it has. Fast-forward (x2 and
// above) skips the loop filter once the seek target is passed. Frame and
// slice threads as FFmpeg sizes them to the machine. Hardware decoding is
// used when asked for and the machine offers a device (`VideoDecoderSetup`);
// otherwise, and whenever the hardware fails, the software decoder takes
// over silently.
#pragma once

#include "player/DecodePacing.h"
#include "player/VideoDecoderSetup.h"
#include "player/VideoSample.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVStream;
struct AVBufferRef;
struct SwsContext;

namespace player {

class PacketQueue;
class PresentationClock;
class VideoMixer;

class VideoDecoder {
public:
    VideoDecoder() = default;
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the decoder for the stream; the format tells what the presenter
    // will receive.
    bool Open(AVStream* stream, bool hardware, std::string* error);
    VideoFormat Format() const { return format_; }
    bool UsesHardware() const { return decoder_.UsesHardware(); }

    void Start(PacketQueue* queue, VideoMixer* mixer, const PresentationClock* clock,
               int64_t startPts);
    void Stop();

    // The target time of a serial: pictures that end before it are decoded
    // but not shown.
    void SetTarget(int serial, int64_t time);
    // Thinning (rates above 2).
    void SetThinning(bool on) { thinning_ = on; }
    // Fast-forward (x2 and above): pictures may skip the loop filter.
    void SetFastForward(bool on) { fastForward_ = on; }
    // The threads the decoder runs with (0 before Open).
    int ThreadCount() const;

    // Milliseconds spent decoding each picture; pictures thinned.
    std::vector<double> DecodeTimes() const;
    int64_t Thinned() const { return thinned_.load(); }

private:
    void ThreadProc();
    bool HandleFrame(AVFrame* frame, int serial);
    AVFrame* ToPresentable(AVFrame* frame);

    AVStream* stream_ = nullptr;
    VideoDecoderSetup decoder_;
    SwsContext* sws_ = nullptr;
    AVFrame* swFrame_ = nullptr;
    AVFrame* converted_ = nullptr;
    AVFrame* held_ = nullptr; // last picture before the target (shown when the stream ends first)
    bool hasHeld_ = false;
    VideoFormat format_;
    int64_t frameDuration_ = 0;
    int64_t startPts_ = 0;

    PacketQueue* queue_ = nullptr;
    VideoMixer* mixer_ = nullptr;
    const PresentationClock* clock_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> thinning_{false};
    std::atomic<bool> fastForward_{false};
    std::atomic<int64_t> thinned_{0};

    // Decoder thread only: the pacing of the serial, whether its packets
    // are being skipped up to the next key frame, and whether its seek
    // target was passed.
    DecodePacing pacing_;
    bool skipping_ = false;
    int64_t keySent_ = INT64_MIN; // stream time of the last key frame sent to the codec
    bool pastTarget_ = false;
    mutable std::mutex lock_;
    int targetSerial_ = -1;
    int64_t targetTime_ = 0;
    std::vector<double> decodeMs_;
};

} // namespace player
