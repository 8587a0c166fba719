/*
 * Runs the update check on a QThread of its own. StartUpdateCheck spawns the thread once;
 * RunUpdateCheck fetches the firmware version (only when a firmware is in use) and then the viewer
 * version through FetchVersion, composes a notice with the core's rules and emits it. Stop raises
 * the shared stop_ flag and joins the thread. The worker reads stop_ between steps and
 * FetchBlocking reads it every 50 ms, so Stop returns soon even while a request is in flight.
 */
#include "net/CInetConnectionAsync.h"

#include "net/NetworkFetch.h"
#include "shell/CUpdateDialog.h"

#include <QNetworkAccessManager>
#include <QStringDecoder>
#include <QThread>

namespace kestrel {

namespace {

// A version file's first block, read in the locale's character set, through
// the core's rules. Empty optional on any failure.
std::optional<std::string> FetchVersion(QNetworkAccessManager& manager, const std::string& url,
                                        int timeoutMs, const std::atomic<bool>& stop) {
    if (url.empty()) {
        return std::nullopt;
    }
    // The body is capped at the core's maximum version-file size, and passing stop lets Stop end
    // this fetch early.
    const net::FetchResult result =
        net::FetchBlocking(manager, QUrl(QString::fromStdString(url)),
                           playcore::update::kMaxVersionFileBytes, timeoutMs, &stop);
    // An empty body counts as a failure, the same as a network or HTTP error.
    if (!result.ok || result.body.isEmpty()) {
        return std::nullopt;
    }
    QStringDecoder decode(QStringDecoder::System);
    const QString text = decode(result.body);
    return playcore::ParseVersionFile(text.toStdString());
}

} // namespace

CInetConnectionAsync::CInetConnectionAsync(QObject* parent) : QObject(parent) {}

CInetConnectionAsync::~CInetConnectionAsync() {
    Stop();
}

void CInetConnectionAsync::StartUpdateCheck(const std::string& serverBase,
                                            const std::string& firmwareInUse,
                                            const playcore::UpdateTexts& texts) {
    if (updateStarted_) {
        return;
    }
    // Set before the server test, so a call with no server configured still uses up the single
    // start and later calls return at once.
    updateStarted_ = true;
    if (playcore::UpdateUrl(serverBase, playcore::update::kViewerVersionPath).empty()) {
        return; // no server configured: no check
    }
    net::UseSystemProxyConfiguration();
    // Cleared before the thread starts; the lambda copies the strings and texts, so the worker
    // does not depend on the caller's arguments.
    stop_ = false;
    updateThread_ = QThread::create([this, serverBase, firmwareInUse, texts] {
        RunUpdateCheck(serverBase, firmwareInUse, texts);
    });
    updateThread_->setObjectName(QStringLiteral("update check"));
    updateThread_->start();
}

void CInetConnectionAsync::Stop() {
    // Raised before waiting so a fetch in flight sees it within one 50 ms poll; a second call
    // finds the pointer null and only sets the flag.
    stop_ = true;
    if (updateThread_ != nullptr) {
        updateThread_->wait();
        delete updateThread_;
        updateThread_ = nullptr;
    }
}

void CInetConnectionAsync::RunUpdateCheck(const std::string& serverBase,
                                          const std::string& firmwareInUse,
                                          const playcore::UpdateTexts& texts) {
    using namespace playcore::update;
    // Created on the worker thread because FetchBlocking needs a manager that belongs to the
    // calling thread.
    QNetworkAccessManager manager;
    playcore::UpdateFindings findings;
    findings.firmwareInUse = firmwareInUse;
    findings.firmwarePage = playcore::UpdateUrl(serverBase, kFirmwarePagePath);
    findings.viewerPage = playcore::UpdateUrl(serverBase, kViewerPagePath);
    if (!firmwareInUse.empty()) {
        findings.latestFirmware = FetchVersion(
            manager, playcore::UpdateUrl(serverBase, kFirmwareVersionPath), timeoutMs_, stop_);
    }
    // Skips the viewer fetch when Stop was called during the firmware fetch.
    if (!stop_) {
        findings.latestViewer = FetchVersion(
            manager, playcore::UpdateUrl(serverBase, kViewerVersionPath), timeoutMs_, stop_);
    }
    // A stop at any point suppresses the notice, and updateFinished is still emitted, with false.
    const std::optional<playcore::UpdateNotice> notice =
        stop_ ? std::nullopt : playcore::ComposeUpdateNotice(findings, texts);
    if (notice) {
        emit updateNotice(CUpdateDialog::RichText(*notice));
    }
    emit updateFinished(notice.has_value());
}

} // namespace kestrel
