/*
 * Hands frames one at a time from a producer thread to a renderer through a single slot. PutFrame
 * waits until the slot is empty, then moves the frame into pending_ and calls inputNotify.
 * ProcessOutput moves the frame out to the caller and keeps its own reference in last_, so a
 * repaint can show it again. Flush sets the serial that accepted frames and end-of-stream calls
 * must carry. Flush and Abort wake a waiting producer. An end of stream that arrives while a frame
 * is pending is held until that frame is taken. Callbacks run after the mutex is released.
 */
#include "player/VideoMixer.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace player {

VideoMixer::VideoMixer() : pending_(av_frame_alloc()), last_(av_frame_alloc()) {}

VideoMixer::~VideoMixer() {
    av_frame_free(&pending_);
    av_frame_free(&last_);
}

void VideoMixer::SetFormat(const VideoFormat& format) {
    std::lock_guard lock(mutex_);
    format_ = format;
}

VideoFormat VideoMixer::Format() const {
    std::lock_guard lock(mutex_);
    return format_;
}

bool VideoMixer::PutFrame(AVFrame* frame, int64_t time, int64_t duration, int serial) {
    {
        std::unique_lock lock(mutex_);
        // Wakes when ProcessOutput or Flush empties the slot, when Flush changes the serial, or on
        // Abort.
        cv_.wait(lock, [&] { return aborted_ || serial != serial_ || !hasPending_; });
        if (aborted_ || serial != serial_) {
            // A refused frame is still unreferenced, so the caller's frame comes back empty
            // whether or not it was taken.
            av_frame_unref(frame);
            return false;
        }
        av_frame_unref(pending_);
        av_frame_move_ref(pending_, frame);
        pendingTime_ = time;
        pendingDuration_ = duration;
        hasPending_ = true;
    }
    // Called only after the lock is released.
    if (inputNotify) {
        inputNotify();
    }
    return true;
}

void VideoMixer::PutEndOfStream(int serial) {
    bool notifyNow = false;
    {
        std::lock_guard lock(mutex_);
        if (aborted_ || serial != serial_) {
            return;
        }
        // The end is held back while a frame is pending, so the listener hears it only after
        // ProcessOutput has handed out that last frame.
        if (hasPending_) {
            endPending_ = true;
        } else {
            notifyNow = true;
        }
    }
    if (notifyNow && endOfStream) {
        endOfStream();
    }
}

void VideoMixer::Flush(int serial) {
    std::lock_guard lock(mutex_);
    av_frame_unref(pending_);
    hasPending_ = false;
    endPending_ = false;
    // Producers waiting with the old serial wake, fail the serial check and drop their frames.
    serial_ = serial;
    cv_.notify_all();
}

void VideoMixer::Abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    cv_.notify_all();
}

HResult VideoMixer::ProcessOutput(VideoSample* sample, bool repaint) {
    bool notifyEnd = false;
    {
        std::lock_guard lock(mutex_);
        if (sample->frame == nullptr) {
            sample->frame = av_frame_alloc();
            if (sample->frame == nullptr) {
                return kFail;
            }
        }
        av_frame_unref(sample->frame);
        // A repaint shows the picture on screen again; taking the next one
        // would step a paused movie on with every repaint of its window.
        const bool repaintLast = repaint && hasLast_ && lastSerial_ == serial_;
        // A repaint still takes a pending frame when there is no last picture of the current
        // serial to show.
        if (hasPending_ && !repaintLast) {
            av_frame_unref(last_);
            // last_ gets its own reference before pending_ is moved out, because the move leaves
            // pending_ empty.
            if (av_frame_ref(last_, pending_) < 0) {
                return kFail;
            }
            av_frame_move_ref(sample->frame, pending_);
            hasLast_ = true;
            lastTime_ = pendingTime_;
            lastDuration_ = pendingDuration_;
            sample->time = pendingTime_;
            sample->duration = pendingDuration_;
            sample->serial = serial_;
            lastSerial_ = serial_;
            hasPending_ = false;
            // Frees the producer blocked in PutFrame waiting for the slot.
            cv_.notify_all();
            if (endPending_) {
                endPending_ = false;
                notifyEnd = true;
            }
        } else if (repaintLast) {
            // (After a flush the last picture belongs to the old position.)
            if (av_frame_ref(sample->frame, last_) < 0) {
                return kFail;
            }
            sample->time = lastTime_;
            sample->duration = lastDuration_;
            sample->serial = lastSerial_;
        } else {
            // Also reached on a repaint right after a flush: the old picture is refused and there
            // is nothing new, so sample->frame stays unreferenced.
            return kNeedMoreInput;
        }
    }
    if (notifyEnd && endOfStream) {
        endOfStream();
    }
    return kOk;
}

bool VideoMixer::HasInput() const {
    std::lock_guard lock(mutex_);
    return hasPending_;
}

} // namespace player
