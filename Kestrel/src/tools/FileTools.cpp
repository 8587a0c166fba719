#include "tools/FileTools.h"

#include "files/CFilerContainerDlg.h"
#include "files/PromptForFolder.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/RecordingListPort.h"
#include "shell/CKestrelDlg.h"
#include "shell/KestrelChildren.h"
#include "shell/MainLayout.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "tools/CConvertDlg.h"
#include "tools/CFileSelectDlg.h"
#include "tools/FileToolFrame.h"
#include "tools/FileToolNames.h"
#include "tools/SnapshotCommand.h"
#include "tools/TrashCan.h"
#include "tools/UploadConversion.h"

#include <playcore/CsvExport.h>
#include <playcore/DiskSpace.h>
#include <playcore/JoinNames.h>
#include <playcore/MultiMovie.h>
#include <playcore/RecordingNames.h>
#include <playcore/Settings.h>
#include <playcore/UiText.h>

#include <QFileInfo>

#include <filesystem>

namespace kestrel {

namespace {

namespace fs = std::filesystem;

constexpr int Cmd(int button) {
    return kFirstBottomCommand + button;
}

constexpr int kTextJoinFailed = 95;
constexpr int kTextDeleteFailed = 97;
constexpr int kTextChooseBackupFolder = 102;
constexpr int kTextFileExists = 93;
constexpr int kTextJoinedExists = 183;
constexpr int kTextConvertedExists = 184;
constexpr int kTextConfirm = 106;
constexpr int kTextDone = 48;
constexpr int kTextEnd = 49;

bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(fs::symlink_status(path, ec));
}

// True when `out` names the same file as one of the chosen recordings' files
// (a lone joined recording joined again into its own folder gets its own
// name back): writing it would replace a recording while it is read.
bool OverwritesASource(const std::string& out, const playcore::RecordingList& chosen) {
    if (!Exists(out)) {
        return false;
    }
    for (const playcore::RecordingDescriptor& d : chosen) {
        for (const std::string& source : {d.mainPath, d.rearPath}) {
            std::error_code ec;
            if (Exists(source) && fs::equivalent(out, source, ec)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

QString FileTools::PermanentDeleteQuestion(const UiResources& ui, const QString& fileName) {
    QString text = ui.Text(playcore::kUiTextPermanentDelete);
    return text.replace(QStringLiteral("%s"), fileName);
}

bool FileTools::OnCommand(int commandId) {
    PlaybackCoordinator& pc = d_.playback();
    switch (commandId) {
    case Cmd(BtnCsv):
        Csv();
        return true;
    case Cmd(BtnJoin):
        if (!pc.state().joinForm) {
            return false; // the upload conversion form
        }
        Join();
        return true;
    case Cmd(BtnDelete):
        Delete();
        return true;
    case Cmd(BtnStill):
        SnapshotCommand(d_).Run();
        return true;
    default:
        return false;
    }
}

bool FileTools::OnMessage(const AppMessage& message) {
    if (message.id() == UM_LIST_CHANGED) {
        ReloadAfterDelete();
        return true;
    }
    return false;
}

void FileTools::ReleaseMovies() {
    PlaybackCoordinator& pc = d_.playback();
    pc.transport().StopPositionTimer();
    pc.transport().StopPlayback();
    pc.opening().Cancel();
    std::lock_guard<std::recursive_mutex> lock(pc.ListLock());
    for (int camera = 0; camera < 2; ++camera) {
        player::PlayerContext& context = pc.context(camera);
        if (context.initialized) {
            pc.ops().Close(context);
        }
    }
    pc.state().movieLoaded = false;
}

void FileTools::SetFailure(int text, std::string reason) {
    std::lock_guard<std::mutex> lock(pendingLock_);
    failureText_ = text;
    failureReason_ = std::move(reason);
}

void FileTools::ShowFailure() {
    int text = 0;
    std::string reason;
    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        std::swap(text, failureText_);
        reason.swap(failureReason_);
    }
    if (text != 0) {
        d_.prompts().ShowMessage(&d_, d_.ui(), ToolFailureMessage(d_.ui(), text, reason),
                                 QStringLiteral("ERROR"), MB_OK);
    }
}

// ---------------------------------------------------------------------------
// CSV

void FileTools::Csv() {
    FileToolFrame& frame = d_.tools();
    CFilerContainerDlg* filer = d_.children().filer;
    if (frame.running() || filer == nullptr) {
        return;
    }
    const UiResources& ui = d_.ui();
    const std::string folder =
        PromptForFolder(&d_, ui, playcore::settings::kFolderPath, playcore::settings::kCsvFolder,
                        ui.Text(playcore::kCsvTextPrompt));
    if (folder.empty()) {
        return;
    }
    const playcore::RecordingList list = filer->CollectRecordings();
    if (list.empty()) {
        // Nothing left to export from this source until it is opened again.
        d_.playback().state().csvAvailable = false;
        d_.playback().RefreshButtons();
        d_.prompts().ShowMessage(&d_, ui, ui.Text(playcore::kCsvTextNoRecordings),
                                 QStringLiteral("ERROR"), MB_OK);
        return;
    }
    if (playcore::CsvFileExists(list.front(), folder) &&
        d_.prompts().ShowMessage(&d_, ui, ui.Text(kTextFileExists), ui.Text(kTextConfirm),
                                 MB_OKCANCEL) != IDOK) {
        return;
    }
    ReleaseMovies();
    playcore::SettingsSession* settings = &ui.settings(); // outlives the tool
    SetFailure(0, {});
    frame.StartTool(
        [this, folder, list, settings](ToolJob& job) {
            playcore::CsvExportOptions options;
            options.discardOnCancel = true;
            const playcore::CsvExportResult result = playcore::ExportCsv(
                folder, list, job.CancelFlag(),
                [&job](std::size_t done, std::size_t total) {
                    job.ReportProgress(static_cast<std::int64_t>(done),
                                       static_cast<std::int64_t>(total));
                },
                options);
            switch (result.status) {
            case playcore::CsvExportStatus::Done:
                job.ReportProgress(static_cast<std::int64_t>(list.size()),
                                   static_cast<std::int64_t>(list.size()));
                settings->Write(playcore::settings::kFolderPath, playcore::settings::kCsvFolder,
                                folder);
                job.SetSucceeded();
                break;
            case playcore::CsvExportStatus::Cancelled:
                break;
            default:
                SetFailure(result.messageTextId(), result.error);
                break;
            }
        },
        [this] { ShowFailure(); });
}

// ---------------------------------------------------------------------------
// Join

void FileTools::ClearMarks(const playcore::RecordingList& chosen) {
    RecordingListPort* list = d_.playback().list();
    if (list == nullptr) {
        return;
    }
    for (const playcore::RecordingDescriptor& d : chosen) {
        list->Update(d.listIndex, [](playcore::RecordingDescriptor& e) { e.marked = 0; });
    }
}

void FileTools::Join() {
    FileToolFrame& frame = d_.tools();
    PlaybackCoordinator& pc = d_.playback();
    CFilerContainerDlg* filer = d_.children().filer;
    if (frame.running() || filer == nullptr) {
        return;
    }
    const UiResources& ui = d_.ui();
    pc.transport().ResetToNormalSpeed();
    pc.transport().StopPlayback();

    const std::string folder =
        PromptForFolder(&d_, ui, playcore::settings::kFolderPath,
                        playcore::settings::kConnectFolder, ui.Text(kTextChooseBackupFolder));
    if (folder.empty()) {
        return;
    }
    // The dialog's rows point back at the displayed list by their index.
    playcore::RecordingList displayed = filer->DisplayedList();
    for (std::size_t i = 0; i < displayed.size(); ++i) {
        displayed[i].listIndex = static_cast<std::int32_t>(i);
    }
    CFileSelectDlg dialog(&d_, ui, d_.prompts(), FileSelection::kJoin, d_.glAvailable());
    dialog.SetDisplayedList(displayed);
    if (dialog.RunModal() != 1 || dialog.chosen().empty()) {
        return;
    }
    const playcore::RecordingList chosen = dialog.chosen();
    const int joinMode = dialog.joinMode();
    const bool convert = dialog.uploadConversion();
    for (const playcore::RecordingDescriptor& d : chosen) {
        pc.list()->Update(d.listIndex, [](playcore::RecordingDescriptor& e) { e.marked = 1; });
    }
    auto fail = [&](int text, const std::string& reason = {}) {
        if (text != 0) {
            d_.prompts().ShowMessage(&d_, ui, ToolFailureMessage(ui, text, reason),
                                     QStringLiteral("ERROR"), MB_OK);
        }
        ClearMarks(chosen);
    };

    // Room for every chosen file on the folder's disk, before anything is written.
    std::uint64_t total = 0;
    for (const playcore::RecordingDescriptor& d : chosen) {
        total += d.mainSize + d.rearSize;
    }
    if (total >= playcore::FreeSpaceOf(folder)) {
        fail(kTextJoinFailed, "not enough free space in " + folder);
        return;
    }
    ReleaseMovies();

    std::vector<std::string> mains;
    std::vector<std::string> rears;
    for (const playcore::RecordingDescriptor& d : chosen) {
        mains.push_back(d.mainName);
        rears.push_back(d.rearName);
    }
    const auto mode = static_cast<playcore::JoinMode>(joinMode);
    const playcore::JoinOutputNames out = playcore::MakeJoinOutputNames(folder, mode, mains, rears);
    for (const std::string* o : {&out.mainOut, &out.rearOut}) {
        if (OverwritesASource(*o, chosen)) {
            fail(kTextJoinFailed, "the output would replace a recording being joined: " + *o);
            return;
        }
    }
    const playcore::RecordingDescriptor& first = chosen.front();
    bool confirmed = false;
    const bool exists = !first.mainName.empty() ? Exists(out.mainOut) : Exists(out.rearOut);
    if (exists) {
        if (d_.prompts().ShowMessage(&d_, ui, ui.Text(kTextJoinedExists), ui.Text(kTextConfirm),
                                     MB_OKCANCEL) != IDOK) {
            fail(0);
            return;
        }
        confirmed = true;
    }

    UploadConversionJob conversion;
    if (convert) {
        conversion.outputPath = UploadConvertedPath(out.mainOut);
        if (conversion.outputPath.empty()) {
            fail(kTextJoinFailed, "the joined file's name does not start with J: " + out.mainOut);
            return;
        }
        if (Exists(conversion.outputPath) && !confirmed &&
            d_.prompts().ShowMessage(&d_, ui, ui.Text(kTextConvertedExists), ui.Text(kTextConfirm),
                                     MB_OKCANCEL) != IDOK) {
            fail(0);
            return;
        }
        CConvertDlg masks(&d_, ui, first.mainPath);
        if (masks.RunModal() != 1) {
            fail(0);
            return;
        }
        conversion.mainPath = out.mainOut;
        conversion.regions = masks.regions();
        conversion.removeSound = masks.removeSound();
        conversion.overlay = masks.overlay();
        conversion.overlayAtlas = masks.overlayAtlas();
        conversion.progressBase = 10;
        conversion.hardwareDecode = d_.startup().hardwareDecode;
    }

    playcore::SettingsSession* settings = &ui.settings(); // outlives the tool
    SetFailure(0, {});
    auto afterJoin = [this, chosen] {
        ClearMarks(chosen);
        ShowFailure();
    };
    frame.StartTool(
        [this, chosen, mode, out, convert, conversion, folder, settings](ToolJob& job) {
            const int progressTotal = convert ? 1000 : 100;
            auto pathsOf = [mode](const playcore::RecordingDescriptor& d) {
                const bool main = mode != playcore::JoinMode::Rear;
                const bool rear = mode != playcore::JoinMode::Main;
                return std::pair<std::string, std::string>(main ? d.mainPath : std::string(),
                                                           rear ? d.rearPath : std::string());
            };
            playcore::sMULTIMOVIE movie;
            job.ReportProgress(0, progressTotal);
            const auto [firstMain, firstRear] = pathsOf(chosen.front());
            bool ok = playcore::OpenFirst(movie, firstMain, firstRear);
            for (std::size_t i = 1; ok && i < chosen.size() && !job.Cancelled(); ++i) {
                const auto [main, rear] = pathsOf(chosen[i]);
                if (main.empty() && rear.empty()) {
                    continue;
                }
                ok = playcore::MergeNext(movie, main, rear);
            }
            if (job.Cancelled()) {
                playcore::ReleaseJoin(movie);
                return;
            }
            ok = ok && movie.joinable != 0 &&
                 playcore::WriteJoined(
                     movie, out.mainOut, out.rearOut, progressTotal,
                     [&job](int value, int totalValue) { job.ReportProgress(value, totalValue); },
                     job.CancelFlag());
            playcore::ReleaseJoin(movie);
            if (job.Cancelled()) {
                return;
            }
            if (!ok) {
                SetFailure(kTextJoinFailed, movie.error);
                return;
            }
            if (convert) {
                std::string error;
                const int result = RunUploadConversion(
                    conversion,
                    [&job](std::int64_t value, std::int64_t totalValue) {
                        job.ReportProgress(value, totalValue);
                    },
                    [&job] { return job.Cancelled(); }, &error);
                if (result == 2) {
                    return;
                }
                if (result != 0) {
                    SetFailure(kTextJoinFailed, error);
                    return;
                }
            }
            settings->Write(playcore::settings::kFolderPath, playcore::settings::kConnectFolder,
                            folder);
            job.ReportProgress(100, 100);
            job.SetSucceeded();
        },
        afterJoin);
}

// ---------------------------------------------------------------------------
// Delete

void FileTools::Delete() {
    FileToolFrame& frame = d_.tools();
    CFilerContainerDlg* filer = d_.children().filer;
    if (frame.running() || filer == nullptr) {
        return;
    }
    const UiResources& ui = d_.ui();
    const int rememberedRow = std::max(0, filer->selectedRow());
    playcore::RecordingList collection = filer->CollectRecordings();
    for (std::size_t i = 0; i < collection.size(); ++i) {
        collection[i].listIndex = static_cast<std::int32_t>(i);
    }
    playcore::RecordingList displayed = filer->DisplayedList();
    for (std::size_t i = 0; i < displayed.size(); ++i) {
        displayed[i].listIndex = static_cast<std::int32_t>(i);
    }
    if (collection.size() > FileSelection::kMaxRows) {
        // The dialog says so itself when it cuts the displayed list too: once is enough.
        if (displayed.size() <= FileSelection::kMaxRows) {
            d_.prompts().ShowMessage(&d_, ui, ui.Text(105), QStringLiteral("ERROR"), MB_OK);
        }
        collection.resize(FileSelection::kMaxRows);
    }
    CFileSelectDlg dialog(&d_, ui, d_.prompts(), FileSelection::kDelete);
    dialog.SetCollection(collection);
    dialog.SetDisplayedList(displayed);
    if (dialog.RunModal() != 1 || dialog.chosen().empty()) {
        // Nothing was stopped yet: the recording that plays stays current.
        filer->SelectRow(rememberedRow);
        return;
    }
    // No movie is open while its files move.
    ReleaseMovies();
    const playcore::RecordingList chosen = dialog.chosen();
    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        untrashable_.clear();
    }
    SetFailure(0, {});
    frame.StartTool(
        [this, chosen](ToolJob& job) {
            const auto total = static_cast<std::int64_t>(chosen.size());
            std::int64_t done = 0;
            // Last to first, so the rows of the others keep their numbers.
            for (auto it = chosen.rbegin(); it != chosen.rend() && !job.Cancelled(); ++it) {
                // A recording deleted meanwhile (by another program) is skipped;
                // a card pulled out (the recording's folder gone with it) ends
                // the delete with its failure text, and the list is not read
                // again from a card that is not there.
                const bool mainGone = it->mainPath.empty() || !Exists(it->mainPath);
                const bool rearGone = it->rearPath.empty() || !Exists(it->rearPath);
                if (mainGone && rearGone) {
                    const std::string& path = it->mainPath.empty() ? it->rearPath : it->mainPath;
                    std::error_code ec;
                    const fs::path folder = fs::path(path).parent_path();
                    if (!fs::is_directory(folder, ec)) {
                        SetFailure(kTextDeleteFailed, "the folder " + folder.string() + " is gone");
                        return;
                    }
                    job.ReportProgress(++done, total);
                    continue;
                }
                if (!TrashCan::MoveToTrash(it->mainPath) || !TrashCan::MoveToTrash(it->rearPath)) {
                    // Never deleted without asking: the user decides once the tool has ended.
                    std::lock_guard<std::mutex> lock(pendingLock_);
                    untrashable_.push_back(*it);
                    continue;
                }
                job.ReportProgress(++done, total);
            }
            job.ReportProgress(total, total);
            PostAppMessage(&d_, UM_LIST_CHANGED, 0, 0);
        },
        [this] { ShowFailure(); });
}

void FileTools::ReloadAfterDelete() {
    CFilerContainerDlg* filer = d_.children().filer;
    PlaybackCoordinator& pc = d_.playback();
    playcore::RecordingList untrashable;
    {
        std::lock_guard<std::mutex> lock(pendingLock_);
        untrashable.swap(untrashable_);
    }
    if (!untrashable.empty()) {
        // Asked after the tool's own end, on this thread, one recording at a time.
        d_.tools().AfterDone([this, untrashable] {
            std::string failed;
            for (const playcore::RecordingDescriptor& d : untrashable) {
                const std::string& name = d.mainName.empty() ? d.rearName : d.mainName;
                const int answer = d_.prompts().ShowMessage(
                    &d_, d_.ui(), PermanentDeleteQuestion(d_.ui(), QString::fromStdString(name)),
                    d_.ui().Text(kTextConfirm), MB_OKCANCEL);
                if (answer != IDOK) {
                    continue;
                }
                for (const std::string& path : {d.mainPath, d.rearPath}) {
                    std::error_code ec;
                    if (!path.empty() && Exists(path) && !fs::remove(path, ec)) {
                        failed = "cannot delete " + path + ": " + ec.message();
                    }
                }
            }
            if (!failed.empty()) {
                d_.prompts().ShowMessage(&d_, d_.ui(),
                                         ToolFailureMessage(d_.ui(), kTextDeleteFailed, failed),
                                         QStringLiteral("ERROR"), MB_OK);
            }
            ReloadAfterDelete();
        });
        return;
    }
    if (filer != nullptr && filer->sourceKind() != playcore::SourceKind::File) {
        pc.model().SetCurrentIndex(-1);
        filer->ReloadSource();
        // The reload highlights the first row. It becomes the current
        // recording and is opened (stopped) once the tool has ended, as a
        // folder's first row is: a highlighted row that nothing opened would
        // ignore the user's click on it.
        if (filer->RowCount() > 0) {
            std::lock_guard lock(pc.ListLock());
            pc.model().SetCurrentIndex(0);
        }
        if (!d_.tools().running()) {
            pc.opening().Request(false, true, true);
        }
        // A card whose last recording went has nothing left to export.
        if (filer->sourceKind() == playcore::SourceKind::Removable && filer->fullList().empty()) {
            pc.state().csvAvailable = false;
            pc.RefreshButtons();
        }
    }
    if (d_.tools().running()) {
        d_.tools().job().SetSucceeded();
    } else {
        d_.prompts().ShowMessage(&d_, d_.ui(), d_.ui().Text(kTextDone), d_.ui().Text(kTextEnd),
                                 MB_OK);
    }
}

} // namespace kestrel
