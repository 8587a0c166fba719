// What the conversion's parts share: FFmpeg error texts, stage timing, the
// owners of FFmpeg's contexts, the picture view of a frame and the run state
// every stage reads (the first failure, the stop of all).
#pragma once

#include "FrameQueue.h"
#include "player/YuvPicture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace player::conversion {

using Clock = std::chrono::steady_clock;

// Pictures in flight between two stages: enough to keep both cores busy
// while one stage stalls for a moment, few enough to bound the memory.
constexpr int kQueuedPictures = 2;
// Above this many undecodable packets the file is not a recording that can
// be converted; a few are concealed like the camera's own players do.
constexpr int kMaxDecodeErrors = 50;

inline std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// CPU time of the calling thread.
inline double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double Seconds(Clock::duration d) {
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

inline bool DirectFormat(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

inline YuvPicture ViewOf(const AVFrame* f) {
    YuvPicture p;
    for (int i = 0; i < 3; ++i) {
        p.plane[i] = f->data[i];
        p.stride[i] = f->linesize[i];
    }
    p.width = f->width;
    p.height = f->height;
    return p;
}

// Every state the stages share: the first failure and the stop of all.
class RunState {
public:
    RunState(const std::atomic<bool>* cancel, std::function<bool()> cancelled, std::stop_token stop,
             FrameQueue* a, FrameQueue* b)
        : cancel_(cancel), cancelled_(std::move(cancelled)), stop_(std::move(stop)), a_(a), b_(b) {}

    bool Stopped() const { return stopped_.load() || Cancelled(); }
    bool Cancelled() const {
        return (cancel_ != nullptr && cancel_->load()) || (cancelled_ && cancelled_()) ||
               stop_.stop_requested();
    }
    // Waits until `due`, or less when the run stops (a stage's failure or a
    // stop request; the cancel flags are seen at the next picture).
    void WaitUntil(Clock::time_point due) {
        std::unique_lock lock(waitMutex_);
        wake_.wait_until(lock, stop_, due, [this] { return stopped_.load(); });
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
        {
            // Under the wait's mutex, so that a waiter between its test and
            // its sleep cannot miss the wake-up.
            std::lock_guard lock(waitMutex_);
            stopped_ = true;
        }
        wake_.notify_all();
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
    std::stop_token stop_;
    FrameQueue* a_;
    FrameQueue* b_;
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::string error_;
    std::mutex waitMutex_;
    std::condition_variable_any wake_;
};

} // namespace player::conversion
