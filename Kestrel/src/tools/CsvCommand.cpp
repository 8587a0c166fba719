/*
 * Exports the source's recordings as a CSV list into a folder the user picks. Start runs on the
 * user-interface thread: it refuses while a tool runs, asks for the folder, collects the
 * recordings, turns the CSV command off when there are none, asks before overwriting, releases the
 * movies and hands a shared Work to the tool frame. Run executes on the tool's worker with the
 * job's cancel flag and progress callback. Only a finished export remembers the folder, and a
 * failure is kept in Work until the after-done step shows it on the user-interface thread.
 */
#include "tools/CsvCommand.h"

#include "files/CFilerContainerDlg.h"
#include "files/PromptForFolder.h"
#include "playback/PlaybackCoordinator.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/UiResources.h"
#include "tools/FileToolFrame.h"

#include <playcore/CsvExport.h>
#include <playcore/Settings.h>
#include <playcore/UiText.h>

#include <memory>

namespace kestrel {

namespace {

constexpr int kTextFileExists = 93;
constexpr int kTextConfirm = 106;

} // namespace

// What the worker exports and where; its failure, shown at the tool's end.
struct CsvCommand::Work {
    std::string folder;
    playcore::RecordingList list;
    playcore::SettingsSession* settings = nullptr; // outlives the tool
    ToolFailure failure;
};

bool CsvCommand::Start() {
    if (p_.frame.running()) {
        return false;
    }
    const UiResources& ui = p_.ui;
    const std::string folder =
        PromptForFolder(&p_.owner, ui, playcore::settings::kFolderPath,
                        playcore::settings::kCsvFolder, ui.Text(playcore::kCsvTextPrompt));
    if (folder.empty()) {
        return false;
    }
    playcore::RecordingList list = p_.filer.CollectRecordings();
    if (list.empty()) {
        // Nothing left to export from this source until it is opened again.
        p_.playback.commands().SetCsvAvailable(false);
        p_.playback.RefreshButtons();
        p_.prompts.ShowMessage(&p_.owner, ui, ui.Text(playcore::kCsvTextNoRecordings),
                               QStringLiteral("ERROR"), MB_OK);
        return false;
    }
    // Only the first recording's file is checked; the question is asked just when that file
    // exists, and any answer but OK ends Start.
    if (playcore::CsvFileExists(list.front(), folder) &&
        p_.prompts.ShowMessage(&p_.owner, ui, ui.Text(kTextFileExists), ui.Text(kTextConfirm),
                               MB_OKCANCEL) != IDOK) {
        return false;
    }
    ReleaseMovies(p_.playback);
    // Shared by both lambdas: the worker fills in failure, and the after-done step reads it later,
    // so Work lives until both are gone.
    auto work = std::make_shared<Work>();
    work->folder = folder;
    work->list = std::move(list);
    work->settings = &ui.settings();
    // The after-done step captures a copy of the peers instead of this.
    const FileToolPeers peers = p_;
    return p_.frame.StartTool([work](ToolJob& job) { Run(*work, job); },
                              [work, peers] { work->failure.Show(peers); });
}

void CsvCommand::Run(Work& work, ToolJob& job) {
    playcore::CsvExportOptions options;
    options.discardOnCancel = true;
    const playcore::CsvExportResult result = playcore::ExportCsv(
        work.folder, work.list, job.CancelFlag(),
        [&job](std::size_t done, std::size_t total) {
            job.ReportProgress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
        },
        options);
    switch (result.status) {
    case playcore::CsvExportStatus::Done:
        // Progress is forced to total/total, so the bar ends full even if the callback's last
        // report was lower.
        job.ReportProgress(static_cast<std::int64_t>(work.list.size()),
                           static_cast<std::int64_t>(work.list.size()));
        // The folder is written only here, so a cancelled or failed export leaves the previously
        // remembered folder in place.
        work.settings->Write(playcore::settings::kFolderPath, playcore::settings::kCsvFolder,
                             work.folder);
        job.SetSucceeded();
        break;
    // A cancel is neither success nor failure: no SetSucceeded means the frame shows no completion
    // message, and no failure is set.
    case playcore::CsvExportStatus::Cancelled:
        break;
    // Any other status keeps its text id and system error for the after-done step.
    default:
        work.failure.Set(result.messageTextId(), result.error);
        break;
    }
}

} // namespace kestrel
