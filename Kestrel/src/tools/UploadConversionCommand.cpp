/*
 * Drives the upload conversion from the main window. Start stops position updates, then asks for
 * the output folder, checks that the recording has a main file and that the folder has room, asks
 * before overwriting, stops playback and shows the mask dialog. It then hands the job to the
 * frame's file tool. Each early exit goes through giveUp, which restores playback state. Finish
 * runs after the tool and needs only the copied peers, the folder and a shared outcome, so the
 * command object need not outlive Start.
 */
#include "tools/UploadConversionCommand.h"

#include "files/PromptForFolder.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/RecordingListPort.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/UiResources.h"
#include "tools/CConvertDlg.h"
#include "tools/FileToolFrame.h"

#include <playcore/Settings.h>

#include <atomic>
#include <filesystem>
#include <memory>

namespace kestrel {

namespace {

constexpr int kTextPrompt = 102;
constexpr int kTextConfirm = 106;
constexpr int kTextFailed = 169;
constexpr int kTextExists = 184;

} // namespace

void UploadConversionCommand::Fail(const FileToolPeers& peers, const std::string& reason) {
    ShowToolFailure(peers, kTextFailed, reason);
}

bool UploadConversionCommand::Start() {
    namespace keys = playcore::settings;
    PlaybackCoordinator& pc = p_.playback;
    const UiResources& ui = p_.ui;
    pc.positionFeed().Stop();
    bool stopped = false;
    std::string why;
    // Every early exit returns through here. Before the players were stopped, it only restarts the
    // position feed when a movie is loaded. Afterwards, it reopens the recording instead. Either
    // way it refreshes the buttons and returns false.
    auto giveUp = [&](bool failed) {
        if (failed) {
            Fail(p_, why);
        }
        if (stopped) {
            // The players were stopped for the dialog: open the recording
            // again, as the end of a tool does.
            pc.opening().Request(false, true, true);
        } else if (pc.opening().movieLoaded()) {
            pc.positionFeed().Start();
        }
        pc.RefreshButtons();
        return false;
    };
    const std::string folder = PromptForFolder(&p_.owner, ui, keys::kFolderPath,
                                               keys::kConvertFolder, ui.Text(kTextPrompt));
    // An empty folder means the prompt was cancelled, so it gives up without a message.
    if (folder.empty()) {
        return giveUp(false);
    }
    std::optional<playcore::RecordingDescriptor> recording;
    // The list may be absent. The recording then stays empty and is reported as having no main
    // file.
    if (pc.list() != nullptr) {
        recording = pc.list()->Recording(pc.model().currentIndex());
    }
    if (!recording || recording->mainPath.empty()) {
        why = "the recording has no main camera file";
        return giveUp(true);
    }
    const std::string output = UploadOutputPath(folder, recording->mainName);
    // The output's folder must take the converted copy (not the source's
    // sizes on the source's drive).
    if (!HasRoomForConversion(recording->mainPath, folder, &why)) {
        return giveUp(true);
    }
    std::error_code ec;
    // The existing file is replaced only when the message box returns 1. Any other answer gives up
    // quietly with the players still running.
    if (std::filesystem::exists(output, ec) &&
        p_.prompts.ShowMessage(&p_.owner, ui, ui.Text(kTextExists), ui.Text(kTextConfirm),
                               MB_OKCANCEL) != 1) {
        return giveUp(false);
    }
    pc.transport().StopPlayback();
    pc.ops().DropPreloadedSensorTrack(pc.context(1)); // the rear camera's preloaded track
    // From here on giveUp reopens the recording, because playback and the preloaded track are
    // gone.
    stopped = true;

    CConvertDlg dialog(&p_.owner, ui, recording->mainPath);
    if (dialog.RunModal() != 1) {
        return giveUp(false);
    }
    UploadConversionJob job;
    job.mainPath = recording->mainPath;
    job.outputPath = output;
    job.regions = dialog.regions();
    job.removeSound = dialog.removeSound();
    job.overlay = dialog.overlay();
    job.overlayAtlas = dialog.overlayAtlas();
    job.progressBase = 0;
    job.hardwareDecode = ui.settings().Read(keys::kDecode, keys::kHw) == "on";
    // The worker's result and reason, read by the tool's end on the
    // user-interface thread after the worker was joined.
    struct Outcome {
        // Starts at failure (1), so a worker that never stores its result is treated as failed.
        std::atomic<int> status{1};
        std::string error;
    };
    // The outcome is shared between the worker and the end callback and lives as long as either
    // holds it. It is written on the worker and read only after the join.
    auto outcome = std::make_shared<Outcome>();
    // The peers are copied so that the end callback never refers to this command object.
    const FileToolPeers peers = p_;
    const bool started = p_.frame.StartTool(
        [job, outcome](ToolJob& tool) {
            const int result = RunUploadConversion(
                job, [&tool](std::int64_t v, std::int64_t t) { tool.ReportProgress(v, t); },
                [&tool] { return tool.Cancelled(); }, &outcome->error);
            outcome->status.store(result);
            // Only a successful conversion forces the bar to full and marks the tool as succeeded.
            // Cancel and failure leave the completion message unshown.
            if (result == 0) {
                tool.ReportProgress(100, 100);
                tool.SetSucceeded();
            }
        },
        [peers, folder, outcome] {
            Finish(peers, folder, outcome->status.load(), outcome->error);
        });
    // When the frame refuses the tool, the players were already stopped, so giveUp also reopens
    // the recording.
    if (!started) {
        why = "another tool is running";
        return giveUp(true);
    }
    return true;
}

void UploadConversionCommand::Finish(const FileToolPeers& peers, const std::string& folder,
                                     int status, const std::string& reason) {
    // Status 0 stores the output folder for the next prompt. Status 1 shows the failure with the
    // worker's reason. A cancel (2) shows nothing.
    if (status == 0) {
        peers.ui.settings().Write(playcore::settings::kFolderPath,
                                  playcore::settings::kConvertFolder, folder);
    } else if (status == 1) {
        Fail(peers, reason);
    }
}

} // namespace kestrel
