// Network access shared by the update check and the map's connectivity test:
// one way to build a request and one bounded, interruptible fetch for worker
// threads. Proxies come from the system configuration (the usual proxy
// environment variables), so nothing here reads a proxy setting itself.
#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <atomic>

class QNetworkAccessManager;

namespace kestrel::net {

// Requests give up when no data has moved for this long.
inline constexpr int kDefaultTimeoutMs = 10000;

// Makes Qt's network access use the system's proxy configuration. Cheap and
// idempotent; call it before the first request of a process.
void UseSystemProxyConfiguration();

// The User-Agent every request of the program sends ("BrivonaS/<version>").
QByteArray UserAgent();

// A request as the program sends it: "Accept: */*", the program's
// User-Agent, nothing taken from or stored in a cache, and a transfer
// timeout of `timeoutMs`.
QNetworkRequest MakeRequest(const QUrl& url, int timeoutMs = kDefaultTimeoutMs);

struct FetchResult {
    bool ok = false;    // an answer arrived with an HTTP status below 400
    int httpStatus = 0; // 0 when no HTTP answer arrived
    QByteArray body;    // at most the bytes asked for
    QString error;      // why it failed, for logs
};

// Fetches `url` (GET, or HEAD when `headOnly`), keeping at most `maxBytes` of
// the body: once that many have arrived the request is aborted and counts as
// a success. Blocks the calling thread on a local event loop until the answer
// is complete, fails, times out, or `stop` (may be null) becomes true, which
// is looked at every 50 ms. `manager` must belong to the calling thread. For
// worker threads only: the UI thread must never wait on the network.
FetchResult FetchBlocking(QNetworkAccessManager& manager, const QUrl& url, qint64 maxBytes,
                          int timeoutMs, const std::atomic<bool>* stop, bool headOnly = false);

} // namespace kestrel::net
