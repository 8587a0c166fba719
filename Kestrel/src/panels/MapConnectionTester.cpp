#include "panels/MapConnectionTester.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <thread>

namespace kestrel {

#ifndef BRIVONA_VERSION
#define BRIVONA_VERSION "0.1.0"
#endif

namespace {
constexpr int kStopCheckMs = 50;
}

QByteArray MapUserAgent() {
    return QByteArrayLiteral("BrivonaS/" BRIVONA_VERSION " (dash camera viewer)");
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
    // The proxy the system configures for this address (the usual proxy
    // environment variables), taken per manager so nothing process-wide changes.
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(hostRoot_));
    if (!proxies.isEmpty()) {
        manager.setProxy(proxies.front());
    }
    while (!stop_) {
        if (panelShown_) {
            reachable_ = Probe(manager);
            ++probes_;
        }
        for (int waited = 0; waited < periodMs_ && !stop_; waited += kStopCheckMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMs));
        }
    }
}

bool MapConnectionTester::Probe(QNetworkAccessManager& manager) {
    QNetworkRequest request(hostRoot_);
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("User-Agent", MapUserAgent());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(timeoutMs_);
    QNetworkReply* reply = manager.head(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &loop, [&] {
        if (stop_) {
            reply->abort();
        }
    });
    stopCheck.start(kStopCheckMs);
    if (!reply->isFinished()) {
        loop.exec();
    }
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    delete reply;
    return answered;
}

} // namespace kestrel
