/*
 * Joins the chosen recordings into main and rear output files in a folder the user picks, and
 * optionally writes an upload-converted copy of the joined main file. Start gathers everything on
 * the user-interface thread into a shared Work: it marks the rows, checks the space, releases the
 * movies, builds the names, refuses names that equal a source and asks about existing outputs.
 * Run, on the frame's worker, reads only Work and the job and records any failure in Work. Finish,
 * after the worker is joined, unmarks the rows and shows that failure.
 */
#include "tools/JoinCommand.h"

#include "files/CFilerContainerDlg.h"
#include "files/PromptForFolder.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/RecordingListPort.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/UiResources.h"
#include "tools/CConvertDlg.h"
#include "tools/CFileSelectDlg.h"
#include "tools/FileToolFrame.h"
#include "tools/FileToolNames.h"
#include "tools/UploadConversion.h"

#include <playcore/DiskSpace.h>
#include <playcore/JoinNames.h>
#include <playcore/MultiMovie.h>
#include <playcore/Settings.h>

#include <filesystem>
#include <memory>

namespace kestrel {

namespace {

namespace fs = std::filesystem;

constexpr int kTextJoinFailed = 95;
constexpr int kTextChooseBackupFolder = 102;
constexpr int kTextJoinedExists = 183;
constexpr int kTextConvertedExists = 184;
constexpr int kTextConfirm = 106;

// True when `out` names the same file as one of the chosen recordings' files
// (a lone joined recording joined again into its own folder gets its own
// name back): writing it would replace a recording while it is read.
bool OverwritesASource(const std::string& out, const playcore::RecordingList& chosen) {
    // An output name that does not exist yet cannot be a source, so equivalence is only asked for
    // existing paths; the error_code overload reports a failure through ec instead of throwing.
    if (!PathExists(out)) {
        return false;
    }
    for (const playcore::RecordingDescriptor& d : chosen) {
        // Both the main and the rear file of every chosen recording are compared; an empty path
        // fails PathExists and is skipped.
        for (const std::string& source : {d.mainPath, d.rearPath}) {
            std::error_code ec;
            if (PathExists(source) && fs::equivalent(out, source, ec)) {
                return true;
            }
        }
    }
    return false;
}

// The chosen rows lose the mark the selection gave them.
void ClearMarks(PlaybackCoordinator& pc, const playcore::RecordingList& chosen) {
    RecordingListPort* list = pc.list();
    if (list == nullptr) {
        return;
    }
    for (const playcore::RecordingDescriptor& d : chosen) {
        // Rows are found by the listIndex that Start gave them from the displayed list.
        list->Update(d.listIndex, [](playcore::RecordingDescriptor& e) { e.marked = 0; });
    }
}

} // namespace

// The recordings, the names and the conversion the worker writes; its
// failure, shown at the tool's end.
struct JoinCommand::Work {
    playcore::RecordingList chosen;
    playcore::JoinMode mode = playcore::JoinMode::Both;
    playcore::JoinOutputNames out;
    bool convert = false;
    UploadConversionJob conversion;
    std::string folder;
    playcore::SettingsSession* settings = nullptr; // outlives the tool
    ToolFailure failure;
};

bool JoinCommand::Start() {
    PlaybackCoordinator& pc = p_.playback;
    // Only one tool runs on the frame at a time, so a second start is refused before anything is
    // asked.
    if (p_.frame.running()) {
        return false;
    }
    const UiResources& ui = p_.ui;
    pc.transport().ResetToNormalSpeed();
    pc.transport().StopPlayback();

    const std::string folder =
        PromptForFolder(&p_.owner, ui, playcore::settings::kFolderPath,
                        playcore::settings::kConnectFolder, ui.Text(kTextChooseBackupFolder));
    if (folder.empty()) {
        return false;
    }
    // The dialog's rows point back at the displayed list by their index.
    playcore::RecordingList displayed = p_.filer.DisplayedList();
    for (std::size_t i = 0; i < displayed.size(); ++i) {
        // For example, the third displayed row gets listIndex 2, which the marking and ClearMarks
        // later pass to Update.
        displayed[i].listIndex = static_cast<std::int32_t>(i);
    }
    CFileSelectDlg dialog(&p_.owner, ui, p_.prompts, FileSelection::kJoin, p_.glAvailable);
    dialog.SetDisplayedList(displayed);
    // Anything other than 1 from the dialog, or an empty selection, ends the tool before any row
    // is marked.
    if (dialog.RunModal() != 1 || dialog.chosen().empty()) {
        return false;
    }
    auto work = std::make_shared<Work>();
    work->chosen = dialog.chosen();
    const playcore::RecordingList& chosen = work->chosen;
    work->mode = static_cast<playcore::JoinMode>(dialog.joinMode());
    work->convert = dialog.uploadConversion();
    for (const playcore::RecordingDescriptor& d : chosen) {
        // Rows are marked before any check, so every later refusal must return through fail to
        // unmark them.
        pc.list()->Update(d.listIndex, [](playcore::RecordingDescriptor& e) { e.marked = 1; });
    }
    // fail shows the text unless it is kNoFailureText (the user said no), clears the marks and
    // gives Start its false.
    auto fail = [&](int text, const std::string& reason = {}) {
        if (text != kNoFailureText) {
            ShowToolFailure(p_, text, reason);
        }
        ClearMarks(pc, chosen);
        return false;
    };

    // Room for every chosen file on the folder's disk, before anything is written.
    std::uint64_t total = 0;
    for (const playcore::RecordingDescriptor& d : chosen) {
        total += d.mainSize + d.rearSize;
    }
    // The main and rear sizes of all chosen recordings are summed. For example, two recordings of
    // 400 + 300 give 1400, which is refused when the free space is 1400 or less.
    if (total >= playcore::FreeSpaceOf(folder)) {
        return fail(kTextJoinFailed, "not enough free space in " + folder);
    }
    // The movies are closed only after the space check, so a refusal for space leaves them open.
    ReleaseMovies(pc);

    std::vector<std::string> mains;
    std::vector<std::string> rears;
    for (const playcore::RecordingDescriptor& d : chosen) {
        mains.push_back(d.mainName);
        rears.push_back(d.rearName);
    }
    work->out = playcore::MakeJoinOutputNames(folder, work->mode, mains, rears);
    const playcore::JoinOutputNames& out = work->out;
    // Both output names are checked, so neither the main nor the rear output can land on a chosen
    // file.
    for (const std::string* o : {&out.mainOut, &out.rearOut}) {
        if (OverwritesASource(*o, chosen)) {
            return fail(kTextJoinFailed,
                        "the output would replace a recording being joined: " + *o);
        }
    }
    const playcore::RecordingDescriptor& first = chosen.front();
    bool confirmed = false;
    // Existence is judged by the main output when the first recording has a main file, and
    // otherwise by the rear output.
    const bool exists = !first.mainName.empty() ? PathExists(out.mainOut) : PathExists(out.rearOut);
    if (exists) {
        if (p_.prompts.ShowMessage(&p_.owner, ui, ui.Text(kTextJoinedExists), ui.Text(kTextConfirm),
                                   MB_OKCANCEL) != IDOK) {
            return fail(kNoFailureText);
        }
        // A yes here also covers an existing converted copy, so the user is asked only once.
        confirmed = true;
    }

    if (work->convert) {
        UploadConversionJob& conversion = work->conversion;
        // UploadConvertedPath returns "" unless the joined main file's name begins with J, and
        // such a name is refused.
        conversion.outputPath = UploadConvertedPath(out.mainOut);
        if (conversion.outputPath.empty()) {
            return fail(kTextJoinFailed,
                        "the joined file's name does not start with J: " + out.mainOut);
        }
        if (PathExists(conversion.outputPath) && !confirmed &&
            p_.prompts.ShowMessage(&p_.owner, ui, ui.Text(kTextConvertedExists),
                                   ui.Text(kTextConfirm), MB_OKCANCEL) != IDOK) {
            return fail(kNoFailureText);
        }
        // The mask dialog shows the first recording's main file, because the joined file is
        // written only later by the worker.
        CConvertDlg masks(&p_.owner, ui, first.mainPath);
        if (masks.RunModal() != 1) {
            return fail(kNoFailureText);
        }
        conversion.mainPath = out.mainOut;
        conversion.regions = masks.regions();
        conversion.removeSound = masks.removeSound();
        conversion.overlay = masks.overlay();
        conversion.overlayAtlas = masks.overlayAtlas();
        conversion.progressBase = 10;
        conversion.hardwareDecode = p_.hardwareDecode;
    }

    work->folder = folder;
    work->settings = &ui.settings();
    // The peers are copied into the finish closure and Work is shared by both closures, so both
    // outlive Start and nothing is read from the command object afterwards.
    const FileToolPeers peers = p_;
    return p_.frame.StartTool([work](ToolJob& job) { Run(*work, job); },
                              [work, peers] { Finish(peers, *work); });
}

void JoinCommand::Run(Work& work, ToolJob& job) {
    // The join writes on a scale of 1000 when a conversion follows, and on a scale of 100
    // otherwise.
    const int progressTotal = work.convert ? 1000 : 100;
    const playcore::JoinMode mode = work.mode;
    // A main-only join passes an empty rear path and a rear-only join passes an empty main path;
    // JoinMode::Both keeps both.
    auto pathsOf = [mode](const playcore::RecordingDescriptor& d) {
        const bool main = mode != playcore::JoinMode::Rear;
        const bool rear = mode != playcore::JoinMode::Main;
        return std::pair<std::string, std::string>(main ? d.mainPath : std::string(),
                                                   rear ? d.rearPath : std::string());
    };
    playcore::sMULTIMOVIE movie;
    job.ReportProgress(0, progressTotal);
    const auto [firstMain, firstRear] = pathsOf(work.chosen.front());
    bool ok = playcore::OpenFirst(movie, firstMain, firstRear);
    // Further recordings are merged while each merge succeeds and the job is not cancelled; a
    // recording with neither path for the mode is skipped.
    for (std::size_t i = 1; ok && i < work.chosen.size() && !job.Cancelled(); ++i) {
        const auto [main, rear] = pathsOf(work.chosen[i]);
        if (main.empty() && rear.empty()) {
            continue;
        }
        ok = playcore::MergeNext(movie, main, rear);
    }
    // A cancel during the merging releases what was opened and ends with neither a failure nor a
    // success.
    if (job.Cancelled()) {
        playcore::ReleaseJoin(movie);
        return;
    }
    // Writing needs every merge to have succeeded and the merged movie to be joinable; the cancel
    // flag is passed on so that the write can stop.
    ok = ok && movie.joinable != 0 &&
         playcore::WriteJoined(
             movie, work.out.mainOut, work.out.rearOut, progressTotal,
             [&job](int value, int totalValue) { job.ReportProgress(value, totalValue); },
             job.CancelFlag());
    playcore::ReleaseJoin(movie);
    if (job.Cancelled()) {
        return;
    }
    if (!ok) {
        // movie.error becomes the reason shown below the join-failed text.
        work.failure.Set(kTextJoinFailed, movie.error);
        return;
    }
    if (work.convert) {
        std::string error;
        const int result = RunUploadConversion(
            work.conversion,
            [&job](std::int64_t value, std::int64_t totalValue) {
                job.ReportProgress(value, totalValue);
            },
            [&job] { return job.Cancelled(); }, &error);
        // A result of 2 ends the job with neither a failure nor a success; any other non-zero
        // result is a failure carrying the conversion's error text.
        if (result == 2) {
            return;
        }
        if (result != 0) {
            work.failure.Set(kTextJoinFailed, error);
            return;
        }
    }
    // The folder is remembered only after the join, and the conversion if there is one, have
    // succeeded.
    work.settings->Write(playcore::settings::kFolderPath, playcore::settings::kConnectFolder,
                         work.folder);
    job.ReportProgress(100, 100);
    job.SetSucceeded();
}

void JoinCommand::Finish(const FileToolPeers& peers, Work& work) {
    // The marks are cleared after a success, a failure or a cancel alike, before any failure is
    // shown.
    ClearMarks(peers.playback, work.chosen);
    work.failure.Show(peers);
}

} // namespace kestrel
