// One running file tool: its worker thread, the running flag the worker reads
// between items (clearing it is the cancel), the progress it reports and the
// succeeded flag that decides whether the completion message is shown. The
// worker talks to the main window only by posted messages: UM_PROGRESS
// (wParam done, lParam total) and, when its routine returns, UM_TOOL_DONE.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace kestrel {

class ToolJob {
public:
    // The worker routine. It should return soon after Cancelled() turns true.
    using Routine = std::function<void(ToolJob&)>;

    ToolJob() = default;
    ~ToolJob() { End(); }
    ToolJob(const ToolJob&) = delete;
    ToolJob& operator=(const ToolJob&) = delete;

    // Starts `routine` on a new thread that reports to `target`. False (and
    // nothing started) while another routine still runs or is not yet joined.
    bool Start(QObject* target, Routine routine);
    // Clears the running flag and waits for the worker without a time limit.
    // Safe to call when nothing runs.
    void End();

    bool running() const { return running_.load(); }
    // The worker's view of the running flag: true once the tool was ended.
    bool Cancelled() const { return !running_.load(); }
    // The same as a flag that turns true on cancel, for the core's engines.
    const std::atomic<bool>* CancelFlag() const { return &cancel_; }
    // Worker side: reports `done` of `total` items as UM_PROGRESS.
    void ReportProgress(std::int64_t done, std::int64_t total);
    // Worker side: the completion message is to be shown.
    void SetSucceeded() { succeeded_ = true; }
    // Main window side: reads and clears the succeeded flag.
    bool TakeSucceeded() { return succeeded_.exchange(false); }

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancel_{false}; // !running_, kept for the engines' cancel checks
    std::atomic<bool> succeeded_{false};
    QObject* target_ = nullptr; // outlives the job (the main window owns both)
};

// Progress percent of UM_PROGRESS: 100 when total <= 0, else done * 100 /
// total (integer division).
int ProgressPercent(std::int64_t done, std::int64_t total);

} // namespace kestrel
