/*
 * Runs one tool routine on a worker thread and relays its progress and completion to a target
 * object as posted messages. Start and End bracket each run: Start refuses while an unjoined
 * thread exists, and End raises the cancel flags and joins.
 */
#include "tools/ToolJob.h"

#include "shell/AppMessage.h"

namespace kestrel {

// A non-positive total counts as finished. Otherwise the percent is truncated, so 3 of 7 gives 300
// / 7 = 42.
int ProgressPercent(std::int64_t done, std::int64_t total) {
    if (total <= 0) {
        return 100;
    }
    return static_cast<int>(done * 100 / total);
}

bool ToolJob::Start(QObject* target, Routine routine) {
    if (thread_.joinable()) {
        return false;
    }
    // The flags are reset before the thread exists, so the new worker never sees the previous
    // run's cancel or success.
    target_ = target;
    succeeded_ = false;
    cancel_ = false;
    running_ = true;
    QObject* post = target;
    thread_ = std::thread([this, post, routine = std::move(routine)] {
        routine(*this);
        // The message carries nothing: the main window asks the job.
        PostAppMessage(post, UM_TOOL_DONE, 0, 0);
    });
    return true;
}

void ToolJob::End() {
    running_ = false;
    cancel_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ToolJob::ReportProgress(std::int64_t done, std::int64_t total) {
    PostAppMessage(target_, UM_PROGRESS, done, total);
}

} // namespace kestrel
