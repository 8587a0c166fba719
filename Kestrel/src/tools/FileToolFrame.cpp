/*
 * Runs one background file tool at a time for the commands. StartTool checks that no tool runs,
 * keeps the after-done step, resets and places the progress bar, disables the controls, starts the
 * job and sets the wait cursor, undoing the frame's changes if the job cannot start. The worker's
 * progress arrives through OnProgress. OnToolDone calls EndTool, hides the bar, requests the
 * recording be opened again and then runs the after-done step once. EndTool also serves as the
 * cancel, and running_ makes sure the cursor and controls are restored only once.
 */
#include "tools/FileToolFrame.h"

#include "playback/PlaybackCoordinator.h"
#include "playback/RecordingListPort.h"
#include "shell/CPanelHost.h"
#include "shell/KestrelChildren.h"
#include "shell/KestrelLayouter.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinProgressBarCtrl.h"
#include "skin/CSkinSliderCtrl.h"
#include "skin/UiResources.h"
#include "views/CControllerDlg.h"
#include "views/CMovieStatic.h"

#include <player/DisplayMode.h>

#include <QApplication>

namespace kestrel {

QString ToolFailureMessage(const UiResources& ui, int textId, const std::string& reason) {
    QString text = ui.Text(textId);
    // The system's reason goes on a second line only when there is one.
    if (!reason.empty()) {
        text += QLatin1Char('\n') + QString::fromStdString(reason);
    }
    return text;
}

void FileToolFrame::PlaceProgressBar() {
    KestrelChildren& c = c_;
    const WindowState& w = window_;
    // The bar covers the foot of the shown camera's view; panorama mode outside full screen passes
    // true to ProgressBarRect.
    const CMovieStatic* view = c.views[static_cast<size_t>(w.shownCamera)];
    c.progress->setGeometry(ProgressBarRect(
        view->geometry(), w.layout, view->displayMode() == player::ModePanorama && !w.fullScreen));
    c.progress->show();
    c.progress->raise();
    c.progress->repaint();
}

bool FileToolFrame::StartTool(ToolJob::Routine routine, std::function<void()> afterDone) {
    // Both the frame's flag and the job's own state must be idle.
    if (running_ || job_.running()) {
        return false;
    }
    afterDone_ = std::move(afterDone);
    percent_ = 0;
    c_.progress->SetPos(0);
    PlaceProgressBar();
    running_ = true;
    EnableControls(false);
    // The job did not start, so the flag and the controls are reset, and no override cursor has
    // been pushed yet.
    if (!job_.Start(&owner_, std::move(routine))) {
        running_ = false;
        EnableControls(true);
        return false;
    }
    // The wait cursor, everywhere, for as long as the tool runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    layouter_.RefreshMapWindow();
    return true;
}

void FileToolFrame::EndTool() {
    // Captured before clearing so that a second EndTool (a cancel followed by UM_TOOL_DONE) does
    // not pop Qt's override-cursor stack twice or enable the controls again.
    const bool wasRunning = running_;
    running_ = false;
    job_.End();
    if (wasRunning) {
        QApplication::restoreOverrideCursor();
    }
    // The completion message appears only when the worker called SetSucceeded.
    if (job_.TakeSucceeded()) {
        prompts_.ShowMessage(&owner_, ui_, ui_.Text(48), ui_.Text(49), MB_OK);
    }
    if (wasRunning) {
        EnableControls(true);
        layouter_.RefreshMapWindow();
    }
}

void FileToolFrame::OnProgress(std::int64_t done, std::int64_t total) {
    percent_ = ProgressPercent(done, total);
    KestrelChildren& c = c_;
    c.progress->SetPos(percent_);
    c.progress->raise();
    c.progress->repaint();
}

void FileToolFrame::OnToolDone() {
    EndTool();
    PlaybackCoordinator& pc = playback_;
    // Buttons are refreshed unless the opening reports an open failure.
    if (!pc.opening().TakeOpenFailure()) {
        pc.RefreshButtons();
    }
    c_.progress->hide();
    pc.opening().Request(false, true, true);
    // The step is moved out and the member is cleared before the call, so the step can install a
    // new step through AfterDone without it being lost or run twice.
    if (std::function<void()> after = std::move(afterDone_)) {
        afterDone_ = nullptr;
        after();
    }
}

void FileToolFrame::EnableControls(bool enabled) {
    KestrelChildren& c = c_;
    // Disabling turns every bottom button off except BtnStart. Enabling leaves the buttons to
    // RefreshButtons below.
    if (!enabled) {
        for (CSkinButton* b : c.bottomButtons) {
            b->setEnabled(false);
        }
        // "先頭" stays: it is the way to cancel the running tool.
        c.bottomButtons[BtnStart]->setEnabled(true);
    }
    c.positionSlider->setEnabled(enabled);
    c.volumeSlider->setEnabled(enabled);
    c.fileManager->setEnabled(enabled);
    c.graph->setEnabled(enabled);
    c.info->setEnabled(enabled);
    c.controller->setEnabled(enabled);
    for (CMovieStatic* view : c.views) {
        view->SetInputEnabled(enabled);
    }
    // The map host may be absent (null), so it is checked first.
    if (c.mapHost != nullptr) {
        c.mapHost->setEnabled(enabled);
    }
    if (enabled) {
        playback_.RefreshButtons();
    }
}

} // namespace kestrel
