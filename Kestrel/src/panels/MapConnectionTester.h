// Whether the map's tile server can be reached: a worker thread that, while
// the map panel is shown, asks the tile template's host root once a second
// (HEAD through the program's shared network request: its User-Agent, no
// cache, the system's proxy configuration) and keeps
// the answer in an atomic flag that the page's connection test reads on the
// UI thread. Any HTTP answer counts as reachable (the root of a tile server
// may well answer 404); no answer, a refused connection or a time-out as
// unreachable.
#pragma once

#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QThread;

namespace kestrel {

class MapConnectionTester {
public:
    explicit MapConnectionTester(QUrl hostRoot, int periodMs = 1000, int timeoutMs = 5000);
    ~MapConnectionTester();
    MapConnectionTester(const MapConnectionTester&) = delete;
    MapConnectionTester& operator=(const MapConnectionTester&) = delete;

    // Starts the worker once; Stop() ends it and waits (a request in flight
    // is abandoned within about 50 ms). UI thread only.
    void Start();
    void Stop();

    // The map panel's visibility: nothing is asked while it is hidden.
    void SetPanelShown(bool shown) { panelShown_ = shown; }
    bool reachable() const { return reachable_; }
    // How many answers (either way) the worker has had; for tests and logs.
    int probes() const { return probes_; }

private:
    void Run();

    const QUrl hostRoot_;
    const int periodMs_;
    const int timeoutMs_;
    QThread* thread_ = nullptr;
    // Set under stopLock_ so the worker's wait between probes ends at once;
    // atomic because a request in flight polls it.
    std::atomic<bool> stop_{false};
    std::mutex stopLock_;
    std::condition_variable stopWake_;
    std::atomic<bool> panelShown_{false};
    std::atomic<bool> reachable_{false};
    std::atomic<int> probes_{0};
};

} // namespace kestrel
