/*
 * Builds the program's requests and runs one blocking fetch. FetchBlocking sends a GET or HEAD
 * made by MakeRequest. It then runs a local event loop that ends on finished, when readyRead has
 * gathered maxBytes, or when the 50 ms timer sees stop set. Afterwards it reads any remaining
 * body, classifies the outcome and disposes of the reply.
 */
#include "net/NetworkFetch.h"

#include <playcore/Version.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QTimer>

namespace kestrel::net {

void UseSystemProxyConfiguration() {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

QByteArray UserAgent() {
    return QByteArray("BrivonaS/") + playcore::kProgramVersion + " (dash camera viewer)";
}

QNetworkRequest MakeRequest(const QUrl& url, int timeoutMs) {
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "*/*");
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(timeoutMs);
    return request;
}

FetchResult FetchBlocking(QNetworkAccessManager& manager, const QUrl& url, qint64 maxBytes,
                          int timeoutMs, const std::atomic<bool>* stop, bool headOnly) {
    FetchResult result;
    // An invalid URL or a stop already raised returns without sending anything, with httpStatus
    // left at 0.
    if (!url.isValid() || (stop != nullptr && stop->load())) {
        result.error = QStringLiteral("not started");
        return result;
    }
    const QNetworkRequest request = MakeRequest(url, timeoutMs);
    QNetworkReply* reply = headOnly ? manager.head(request) : manager.get(request);
    QEventLoop loop;
    bool enough = false;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // With maxBytes 4096 and 4000 bytes held, at most 96 more are read; at 4096 the loop quits
        // and the rest of the answer is abandoned.
        const qint64 room = maxBytes - result.body.size();
        if (room > 0) {
            result.body += reply->read(room);
        }
        if (result.body.size() >= maxBytes) {
            enough = true;
            loop.quit();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (stop != nullptr && stop->load()) {
            loop.quit();
        }
    });
    poll.start();
    // A reply that has already finished would not emit finished again, so the loop is entered only
    // for an unfinished one.
    if (!reply->isFinished()) {
        loop.exec();
    }
    const bool stopped = stop != nullptr && stop->load();
    // Data that arrived together with finished but was not taken by readyRead is collected here,
    // still within the cap.
    if (!enough && !stopped && reply->isFinished() && result.body.size() < maxBytes) {
        result.body += reply->read(maxBytes - result.body.size());
    }
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (stopped) {
        result.error = QStringLiteral("stopped");
    } else if (!enough && reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else if (result.httpStatus == 0 || result.httpStatus >= 400) {
        result.error = QStringLiteral("HTTP status %1").arg(result.httpStatus);
    } else {
        result.ok = true;
    }
    // Ends any transfer still running after the cap or a stop before the reply is deleted.
    reply->abort();
    delete reply;
    return result;
}

} // namespace kestrel::net
