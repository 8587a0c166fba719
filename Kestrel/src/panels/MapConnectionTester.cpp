/*
 * Probes the map host from a worker thread. Start creates a thread that runs Run. Run asks the
 * host root while the panel is shown, then sleeps for the period. Stop raises the stop flag, wakes
 * the sleep and joins the thread. Results reach other threads only through the atomic members.
 */
#include "panels/MapConnectionTester.h"

#include "net/NetworkFetch.h"

#include <QNetworkAccessManager>
#include <QThread>

#include <chrono>

namespace kestrel {

MapConnectionTester::MapConnectionTester(QUrl hostRoot, int periodMs, int timeoutMs)
    : hostRoot_(std::move(hostRoot)), periodMs_(periodMs), timeoutMs_(timeoutMs) {}

MapConnectionTester::~MapConnectionTester() {
    Stop();
}

void MapConnectionTester::Start() {
    // A running worker or an invalid host URL makes Start do nothing.
    if (thread_ != nullptr || !hostRoot_.isValid()) {
        return;
    }
    stop_ = false;
    // Set before the worker makes its first request.
    net::UseSystemProxyConfiguration();
    thread_ = QThread::create([this] { Run(); });
    thread_->start();
}

void MapConnectionTester::Stop() {
    if (thread_ == nullptr) {
        return;
    }
    {
        // Raising the flag under the mutex the wait uses keeps the notify from landing between the
        // worker's check and its sleep.
        std::lock_guard<std::mutex> lock(stopLock_);
        stop_ = true;
    }
    stopWake_.notify_all();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void MapConnectionTester::Run() {
    QNetworkAccessManager manager;
    while (!stop_) {
        if (panelShown_) {
            // Any HTTP answer means the server is there; no body is wanted.
            const net::FetchResult r =
                net::FetchBlocking(manager, hostRoot_, 0, timeoutMs_, &stop_, true);
            // Status 0 stands for no HTTP answer at all.
            reachable_ = r.httpStatus > 0;
            ++probes_;
        }
        // Sleeps for the period but wakes at once when stop_ is raised. The loop condition then
        // ends the worker.
        std::unique_lock<std::mutex> lock(stopLock_);
        stopWake_.wait_for(lock, std::chrono::milliseconds(periodMs_),
                           [this] { return stop_.load(); });
    }
}

} // namespace kestrel
