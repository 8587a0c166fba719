// The frame every file tool runs in: start tool (progress bar over the foot
// of the shown view, every control disabled, the job's worker started), end
// tool (the worker ended and joined, the completion message when the worker
// said so, the controls enabled again), UM_PROGRESS and UM_TOOL_DONE. Only
// one tool runs at a time; "先頭" (to the start) ends a running tool.
#pragma once

#include "tools/ToolJob.h"

#include <QString>

class QWidget;

#include <cstdint>
#include <functional>
#include <string>

namespace kestrel {

class KestrelLayouter;
class PlaybackCoordinator;
class StartupPrompts;
class UiResources;
struct KestrelChildren;
struct WindowState;

// A tool's failure as the user reads it: the failure text `textId`, and on
// the line below it the system's reason (what the command line would say)
// when there is one.
QString ToolFailureMessage(const UiResources& ui, int textId, const std::string& reason);

class FileToolFrame {
public:
    // `owner` receives the worker's messages and owns the completion
    // message; the children are the controls a running tool disables.
    FileToolFrame(QWidget& owner, KestrelChildren& children, const WindowState& window,
                  KestrelLayouter& layouter, const UiResources& ui, StartupPrompts& prompts,
                  PlaybackCoordinator& playback)
        : owner_(owner), c_(children), window_(window), layouter_(layouter), ui_(ui),
          prompts_(prompts), playback_(playback) {}
    ~FileToolFrame() { job_.End(); }

    // Starts `routine` as the running tool; false while a tool runs.
    // `afterDone`, when given, runs on the user-interface thread at the end
    // of UM_TOOL_DONE (the tool's own result message).
    bool StartTool(ToolJob::Routine routine, std::function<void()> afterDone = {});
    // Ends the running tool (the cancel): waits for its worker.
    void EndTool();
    // UM_PROGRESS: wParam done, lParam total.
    void OnProgress(std::int64_t done, std::int64_t total);
    // UM_TOOL_DONE: end the tool, hide the bar, reopen the current recording.
    void OnToolDone();

    // Replaces the running tool's `afterDone` step (a tool that learns only
    // while it runs what must follow its end).
    void AfterDone(std::function<void()> step) { afterDone_ = std::move(step); }

    bool running() const { return running_; }
    int percent() const { return percent_; }
    ToolJob& job() { return job_; }

private:
    void EnableControls(bool enabled);
    void PlaceProgressBar();

    QWidget& owner_;
    KestrelChildren& c_;
    const WindowState& window_;
    KestrelLayouter& layouter_;
    const UiResources& ui_;
    StartupPrompts& prompts_;
    PlaybackCoordinator& playback_;
    ToolJob job_;
    std::function<void()> afterDone_;
    bool running_ = false;
    int percent_ = 0;
};

} // namespace kestrel
