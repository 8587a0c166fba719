#pragma once

#include "ConversionSupport.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace player::conversion {

// Splits one picture's unwrapping between the unwrap stage and a helper
// thread (each takes half of the rows), so the stage keeps pace with a
// decoder and an encoder that both use every core.
class RowHelper {
public:
    RowHelper() : thread_([this] { Loop(); }) {}
    // CPU time the helper thread has used so far.
    double cpuSeconds() const { return cpu_.load(); }

    ~RowHelper() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void Run(const std::function<void(int, int)>& rows, int begin, int end) {
        const int middle = (begin + (end - begin) / 2) & ~1;
        {
            std::lock_guard lock(mutex_);
            job_ = &rows;
            begin_ = middle;
            end_ = end;
            done_ = false;
        }
        wake_.notify_all();
        rows(begin, middle);
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return done_; });
        job_ = nullptr;
    }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return quit_ || (job_ != nullptr && !done_); });
            if (quit_) {
                return;
            }
            const std::function<void(int, int)>* job = job_;
            const int b = begin_;
            const int e = end_;
            lock.unlock();
            const double start = ThreadCpuSeconds();
            (*job)(b, e);
            cpu_ = cpu_.load() + ThreadCpuSeconds() - start;
            lock.lock();
            done_ = true;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(int, int)>* job_ = nullptr;
    int begin_ = 0;
    int end_ = 0;
    bool done_ = true;
    bool quit_ = false;
    std::atomic<double> cpu_{0.0};
    std::thread thread_;
};

} // namespace player::conversion
