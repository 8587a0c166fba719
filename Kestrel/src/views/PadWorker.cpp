/*
 * Runs a thread that, while a pad button is held, repeats that button's action on the bound camera
 * and sleeps between repeats. Bind and SetHeld share the mutex with the thread, and Stop wakes it
 * and joins it.
 */
#include "views/PadWorker.h"

#include "views/CameraPort.h"
#include "views/PadPlacement.h"

#include <chrono>

namespace kestrel {

PadWorker::~PadWorker() {
    Stop();
}

void PadWorker::Restart() {
    Stop();
    // Cleared only after Stop has joined, so the new thread does not exit at once.
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void PadWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so the thread cannot check the flag, miss the notify and then sleep.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PadWorker::Bind(CameraPort* camera, player::CMoment* moment) {
    std::lock_guard<std::mutex> lock(mutex_);
    camera_ = camera;
    moment_ = moment;
}

void PadWorker::SetHeld(int id) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = id;
    }
    wake_.notify_all();
}

void PadWorker::ResetView(CameraPort& camera, player::CMoment& moment) {
    moment.Clear();
    camera.EndDrag();
    camera.ResetView();
    camera.Repaint();
    camera.EndDrag();
}

void PadWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        wake_.wait(lock, [this] { return stop_ || held_ != 0; });
        if (stop_) {
            break;
        }
        // Copies taken under the lock, so a Bind or SetHeld during a step changes only the next
        // step.
        const int id = held_;
        CameraPort* camera = camera_;
        player::CMoment* moment = moment_;
        if (camera == nullptr || moment == nullptr) {
            // With no camera bound, it waits one period and checks again instead of spinning.
            wake_.wait_for(lock, std::chrono::milliseconds(kPeriodMs),
                           [this] { return stop_.load(); });
            continue;
        }
        // Unlocked during the camera calls, so SetHeld, Bind and Stop never wait on the player.
        lock.unlock();
        if (id == PadReset) {
            ResetView(*camera, *moment);
        } else {
            const QPoint step = PadDragStep(id);
            camera->DragBy(step.x(), step.y());
            camera->EndDrag();
        }
        // A SetHeld notify does not end this pause, because its predicate checks only stop. A
        // release takes effect after the pause.
        lock.lock();
        // A short pause between resets too, so a held reset does not spin.
        wake_.wait_for(lock, std::chrono::milliseconds(id == PadReset ? 5 : kPeriodMs),
                       [this] { return stop_.load(); });
    }
}

} // namespace kestrel
