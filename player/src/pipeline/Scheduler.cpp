/*
 * Presents video samples at the times a presentation clock gives, on a thread of its own.
 * ScheduleSample presents a sample at once when asked to or when no clock is set; otherwise it
 * queues the sample under queueMutex_ and posts kSchedule. The thread takes messages in order from
 * the queue guarded by messageMutex_. On kSchedule or a timed-out wait it presents samples in
 * order until the first one not yet due, then sleeps until that one is due. Flush and
 * StopScheduler hand the queued samples to releaseSample when it is set.
 */
#include "player/Scheduler.h"

#include "player/PresentationClock.h"

#include <chrono>
#include <cmath>

namespace player {

Scheduler::~Scheduler() {
    StopScheduler();
}

void Scheduler::SetFrameRate(int num, int den) {
    if (num <= 0 || den <= 0) {
        num = 30;
        den = 1;
    }
    // With kHnsPerSecond in 100 ns units, 30000/1001 gives 10,000,000 * 1001 / 30000 = 333666 and
    // a quarter frame of 83416; a zero or negative part falls back to 30 fps.
    frameDuration_ = static_cast<int64_t>(kHnsPerSecond) * den / num;
    quarterFrame_ = frameDuration_ / 4;
}

void Scheduler::SetClockRate(float rate) {
    rate_ = rate;
}

bool Scheduler::IsRunning() const {
    return running_;
}

HResult Scheduler::StartScheduler(const PresentationClock* clock) {
    if (running_) {
        return kUnexpected;
    }
    clock_ = clock;
    {
        std::lock_guard lock(messageMutex_);
        messages_.clear();
    }
    running_ = true;
    thread_ = std::thread([this] { ThreadProc(); });
    return kOk;
}

HResult Scheduler::StopScheduler() {
    if (!running_) {
        return kOk;
    }
    // kTerminate goes behind any messages already queued, so a pending kSchedule or kFlush is
    // handled before the thread exits; samples still queued after the join are released below.
    PostMessage(kTerminate);
    thread_.join();
    running_ = false;
    std::deque<VideoSample*> left;
    {
        std::lock_guard lock(queueMutex_);
        left.swap(samples_);
    }
    for (VideoSample* s : left) {
        if (releaseSample) {
            releaseSample(s);
        }
    }
    clock_ = nullptr;
    return kOk;
}

void Scheduler::PostMessage(int message) {
    std::lock_guard lock(messageMutex_);
    messages_.push_back(message);
    messageCv_.notify_all();
}

// Returns kNotInitialized without a callback and kFail when the thread is not running; a sample
// with a negative time is presented but leaves lastPresentationTime_ as it was.
HResult Scheduler::ScheduleSample(VideoSample* sample, bool presentNow) {
    if (callback_ == nullptr) {
        return kNotInitialized;
    }
    if (!running_) {
        return kFail;
    }
    if (presentNow || clock_ == nullptr) {
        if (sample->time >= 0) {
            lastPresentationTime_ = sample->time;
        }
        return callback_->PresentSample(sample, false);
    }
    {
        std::lock_guard lock(queueMutex_);
        samples_.push_back(sample);
    }
    PostMessage(kSchedule);
    return kOk;
}

HResult Scheduler::Flush() {
    if (!running_) {
        return kOk;
    }
    {
        std::lock_guard lock(messageMutex_);
        // flushDone_ is cleared under the same lock that queues kFlush, so a true left by an
        // earlier flush cannot end this wait.
        flushDone_ = false;
        messages_.push_back(kFlush);
        messageCv_.notify_all();
    }
    std::unique_lock lock(messageMutex_);
    // Waits at most 5 seconds for the thread to drop the queue, and returns kOk whether or not it
    // did.
    flushCv_.wait_for(lock, std::chrono::milliseconds(5000), [&] { return flushDone_; });
    return kOk;
}

size_t Scheduler::QueuedCount() const {
    std::lock_guard lock(queueMutex_);
    return samples_.size();
}

// Returns milliseconds to sleep, or 0 to present now; delta is how far the sample lies ahead of
// the clock, with its sign flipped when playing backwards. With quarterFrame 83333 and rate 1, a
// delta below -83333 is late, a delta up to 250000 is presented, and 500000 gives (500000 -
// 250000) / 10000 = 25 ms. A zero rate divides as rate 1.
int64_t Scheduler::WaitFor(int64_t sampleTime, int64_t clockTime, int64_t quarterFrame, float rate,
                           bool* late) {
    int64_t delta = sampleTime - clockTime;
    if (rate < 0) {
        delta = -delta;
    }
    *late = false;
    if (delta < -quarterFrame) {
        *late = true;
        return 0;
    }
    if (delta > 3 * quarterFrame) {
        const double r = std::fabs(rate) > 0 ? std::fabs(rate) : 1.0;
        const auto ms =
            static_cast<int64_t>(static_cast<double>(delta - 3 * quarterFrame) / 10000.0 / r);
        return ms > 0 ? ms : 1;
    }
    return 0;
}

// Returns -1 when the queue is empty, so the thread then waits for a message only. Otherwise it
// returns the wait for the first sample not yet due, which goes back to the front so the order is
// kept.
int64_t Scheduler::ProcessSamplesInQueue() {
    for (;;) {
        VideoSample* sample = nullptr;
        {
            std::lock_guard lock(queueMutex_);
            if (samples_.empty()) {
                return -1;
            }
            sample = samples_.front();
            samples_.pop_front();
        }
        bool late = false;
        int64_t wait = 0;
        if (clock_ != nullptr && sample->time >= 0) {
            wait = WaitFor(sample->time, clock_->GetTime(), quarterFrame_, rate_, &late);
        }
        if (wait > 0) {
            std::lock_guard lock(queueMutex_);
            samples_.push_front(sample);
            return wait;
        }
        // A late sample at fast-forward rates first waits for the previous picture to be drawn,
        // for at most one frame duration in milliseconds.
        if (late && std::fabs(rate_.load()) >= kFastForwardRate) {
            callback_->WaitUntilDrawn(std::chrono::milliseconds(frameDuration_ / 10000));
        }
        if (sample->time >= 0) {
            lastPresentationTime_ = sample->time;
        }
        callback_->PresentSample(sample, late);
    }
}

void Scheduler::ThreadProc() {
    int64_t timeoutMs = -1;
    for (;;) {
        int message = 0;
        {
            std::unique_lock lock(messageMutex_);
            auto ready = [&] { return !messages_.empty(); };
            bool got;
            if (timeoutMs < 0) {
                messageCv_.wait(lock, ready);
                got = true;
            } else {
                got = messageCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
            }
            if (got) {
                message = messages_.front();
                messages_.pop_front();
            }
        }
        switch (message) {
        // A timed-out wait leaves message at 0 and so goes over the queue again, as kSchedule
        // does.
        case 0: // timeout
        case kSchedule:
            timeoutMs = ProcessSamplesInQueue();
            break;
        case kTerminate:
            return;
        // Drops the queue, then sets flushDone_ for Flush; nothing is left to wait for, so the
        // timeout goes back to -1.
        case kFlush: {
            std::deque<VideoSample*> dropped;
            {
                std::lock_guard lock(queueMutex_);
                dropped.swap(samples_);
            }
            for (VideoSample* s : dropped) {
                if (releaseSample) {
                    releaseSample(s);
                }
            }
            std::lock_guard lock(messageMutex_);
            flushDone_ = true;
            flushCv_.notify_all();
            timeoutMs = -1;
            break;
        }
        default:
            break;
        }
    }
}

} // namespace player
