// The main window's network worker: the update check, run once per process on
// a thread of its own shortly after start-up. The worker fetches the two
// version files from the UPDATE/SERVER address, decides with the core's rules
// whether anything differs, and hands the notice to the UI thread through the
// updateNotice signal (a queued call: the worker never touches a window).
// Every failure is silent. Stop() ends the worker at once, whatever request
// is in flight, so closing the program never waits for the network.
#pragma once

#include <playcore/UpdateCheck.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

class QThread;

namespace kestrel {

class CInetConnectionAsync : public QObject {
    Q_OBJECT
public:
    explicit CInetConnectionAsync(QObject* parent = nullptr);
    ~CInetConnectionAsync() override;

    // Starts the update worker unless it was started before (once per object,
    // and the main window has one). `serverBase` is UPDATE/SERVER; when it is
    // empty nothing is fetched. `firmwareInUse` is the camera version of the
    // start-up source ("" when it has no recording): only then is the
    // firmware checked. UI thread only.
    void StartUpdateCheck(const std::string& serverBase, const std::string& firmwareInUse,
                          const playcore::UpdateTexts& texts);
    bool updateStarted() const { return updateStarted_; }

    // Ends the worker and waits for it; a request in flight is abandoned
    // within about 50 ms. UI thread only; safe to call twice.
    void Stop();

    // Per-request time-out of the version fetches, for tests.
    void SetTimeoutMs(int ms) { timeoutMs_ = ms; }

signals:
    // A notice to show (the link control's markup as rich text, escaped).
    // Emitted on the worker thread; connections to UI objects are queued.
    void updateNotice(const QString& richText);
    // The worker ended, with or without a notice (for tests and logs).
    void updateFinished(bool noticeShown);

private:
    void RunUpdateCheck(const std::string& serverBase, const std::string& firmwareInUse,
                        const playcore::UpdateTexts& texts);

    QThread* updateThread_ = nullptr; // owned; joined by Stop()
    std::atomic<bool> stop_{false};
    bool updateStarted_ = false;
    int timeoutMs_ = 10000;
};

} // namespace kestrel
