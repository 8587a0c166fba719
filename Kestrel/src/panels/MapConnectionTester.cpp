#include "panels/MapConnectionTester.h"

#include "net/NetworkFetch.h"

#include <QNetworkAccessManager>
#include <QThread>

#include <chrono>
#include <thread>

namespace kestrel {

namespace {
constexpr int kStopCheckMs = 50;
}

MapConnectionTester::MapConnectionTester(QUrl hostRoot, int periodMs, int timeoutMs)
    : hostRoot_(std::move(hostRoot)), periodMs_(periodMs), timeoutMs_(timeoutMs) {}

MapConnectionTester::~MapConnectionTester() {
    Stop();
}

void MapConnectionTester::Start() {
    if (thread_ != nullptr || !hostRoot_.isValid()) {
        return;
    }
    stop_ = false;
    net::UseSystemProxyConfiguration();
    thread_ = QThread::create([this] { Run(); });
    thread_->start();
}

void MapConnectionTester::Stop() {
    if (thread_ == nullptr) {
        return;
    }
    stop_ = true;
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
            reachable_ = r.httpStatus > 0;
            ++probes_;
        }
        for (int waited = 0; waited < periodMs_ && !stop_; waited += kStopCheckMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMs));
        }
    }
}

} // namespace kestrel
