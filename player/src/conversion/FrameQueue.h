// The hand-over between two stages of a conversion: decoded or finished
// pictures and the sound packets between them, in stream order. Pictures are
// bounded (a few frames in flight); sound packets ride along unbounded, as
// there are never more than a couple between two pictures.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace player {

struct StageItem {
    AVFrame* frame = nullptr;   // owned
    AVPacket* packet = nullptr; // owned
    bool end = false;           // nothing follows

    StageItem() = default;
    StageItem(const StageItem&) = delete;
    StageItem& operator=(const StageItem&) = delete;
    StageItem(StageItem&& o) noexcept : frame(o.frame), packet(o.packet), end(o.end) {
        o.frame = nullptr;
        o.packet = nullptr;
    }
    StageItem& operator=(StageItem&& o) noexcept {
        if (this != &o) {
            Reset();
            frame = o.frame;
            packet = o.packet;
            end = o.end;
            o.frame = nullptr;
            o.packet = nullptr;
        }
        return *this;
    }
    ~StageItem() { Reset(); }
    void Reset() {
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

class FrameQueue {
public:
    explicit FrameQueue(int frameCapacity) : capacity_(frameCapacity) {}

    // False when the queue was aborted (the item is dropped).
    bool Push(StageItem item) {
        std::unique_lock lock(mutex_);
        if (item.frame != nullptr) {
            spaceFree_.wait(lock, [&] { return aborted_ || frames_ < capacity_; });
            ++frames_;
        }
        if (aborted_) {
            return false;
        }
        items_.push_back(std::move(item));
        itemReady_.notify_one();
        return true;
    }

    // False when the queue was aborted.
    bool Pop(StageItem* item) {
        std::unique_lock lock(mutex_);
        itemReady_.wait(lock, [&] { return aborted_ || !items_.empty(); });
        if (aborted_) {
            return false;
        }
        *item = std::move(items_.front());
        items_.pop_front();
        if (item->frame != nullptr) {
            --frames_;
            spaceFree_.notify_one();
        }
        return true;
    }

    void Abort() {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        items_.clear();
        itemReady_.notify_all();
        spaceFree_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable itemReady_;
    std::condition_variable spaceFree_;
    std::deque<StageItem> items_;
    int capacity_;
    int frames_ = 0;
    bool aborted_ = false;
};

} // namespace player
