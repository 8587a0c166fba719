/*
 * Runs the fling inertia on a thread of its own. InertiaStep decays the velocity in the shared
 * drag record and adds it to the accumulated amounts, and Run applies each step to the bound
 * camera every kPeriodMs until a step reports the fling over. Bind, Resume and Stop take the mutex
 * that guards the pointers and the resume flag; the thread releases it while it calls the camera.
 */
#include "views/InertiaWorker.h"

#include "views/CameraPort.h"

#include <player/DisplayMode.h>

#include <chrono>
#include <cstdlib>

namespace kestrel {

bool InertiaStep(player::CMoment& m, int displayMode) {
    // Example: velocity (100, 0) truncates to 99 on the first step and accumX becomes 99; next
    // 98.01 truncates to 98 and accumX becomes 197. Below 100 each step drops the velocity by at
    // least 1, so the fling reaches 3 and ends. In the panorama, accumX is halved after each
    // addition: 99 becomes 49, then 49+98 becomes 73.
    if (std::abs(m.velocityX) <= 3 && std::abs(m.velocityY) <= 3) {
        return false;
    }
    if (m.velocityX != 0) {
        m.velocityX = static_cast<int>(m.velocityX * 0.99);
    }
    if (m.velocityY != 0) {
        m.velocityY = static_cast<int>(m.velocityY * 0.99);
    }
    m.accumX += m.velocityX;
    m.accumY += m.velocityY;
    if (displayMode == player::ModePanorama) {
        m.velocityY = 0;
        m.accumY = 0;
        m.accumX = m.accumX / 2;
    }
    return true;
}

InertiaWorker::~InertiaWorker() {
    Stop();
}

void InertiaWorker::Bind(CameraPort* camera, player::CMoment* moment,
                         std::function<int()> displayMode) {
    std::lock_guard<std::mutex> lock(mutex_);
    camera_ = camera;
    moment_ = moment;
    displayMode_ = std::move(displayMode);
}

void InertiaWorker::Resume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        resumeRequested_ = true;
        // The thread starts on the first Resume. A later Resume only sets the flag, which ends the
        // current fling loop and restarts it from the current record.
        if (!thread_.joinable()) {
            stop_ = false;
            thread_ = std::thread([this] { Run(); });
        }
    }
    wake_.notify_all();
}

void InertiaWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // After the join, thread_ is no longer joinable, so a later Resume starts a fresh thread.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void InertiaWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        wake_.wait(lock, [this] { return stop_ || resumeRequested_; });
        if (stop_) {
            break;
        }
        resumeRequested_ = false;
        active_ = true;
        while (!stop_ && !resumeRequested_) {
            // The pointers are copied under the lock, so a Bind made during a step takes effect at
            // the next step.
            CameraPort* camera = camera_;
            player::CMoment* moment = moment_;
            const int mode = displayMode_ ? displayMode_() : 0;
            if (camera == nullptr || moment == nullptr) {
                break;
            }
            // The lock is released before the camera calls because the camera takes its own
            // context lock and may be slow.
            lock.unlock();
            const bool going = InertiaStep(*moment, mode);
            if (going) {
                // The sphere measures the amounts from the orientation of the
                // release, so they accumulate; the panorama adds each step.
                camera->DragBy(moment->accumX, moment->accumY);
            } else {
                camera->EndDrag();
            }
            lock.lock();
            if (!going) {
                break;
            }
            // Only stop_ ends this wait early, so a Resume is noticed at most one period later,
            // through the inner loop condition.
            wake_.wait_for(lock, std::chrono::milliseconds(kPeriodMs),
                           [this] { return stop_.load(); });
        }
        active_ = false;
    }
}

} // namespace kestrel
