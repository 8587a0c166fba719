#include "tools/DeleteCommand.h"

#include "files/CFilerContainerDlg.h"
#include "playback/PlaybackCoordinator.h"
#include "shell/AppMessage.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/UiResources.h"
#include "tools/CFileSelectDlg.h"
#include "tools/FileToolFrame.h"
#include "tools/TrashCan.h"

#include <playcore/UiText.h>

#include <filesystem>

namespace kestrel {

namespace {

namespace fs = std::filesystem;

constexpr int kTextDeleteFailed = 97;
constexpr int kTextMoreThanTheSelectionShows = 105;
constexpr int kTextConfirm = 106;
constexpr int kTextDone = 48;
constexpr int kTextEnd = 49;

} // namespace

// The recordings the worker moves, its failure and the recordings the trash
// refused (worker → user-interface thread, under the lock).
struct DeleteCommand::Work {
    playcore::RecordingList chosen;
    ToolFailure failure;
    std::mutex lock;
    playcore::RecordingList untrashable;
};

QString DeleteCommand::PermanentDeleteQuestion(const UiResources& ui, const QString& fileName) {
    QString text = ui.Text(playcore::kUiTextPermanentDelete);
    return text.replace(QStringLiteral("%s"), fileName);
}

bool DeleteCommand::Start() {
    if (p_.frame.running()) {
        return false;
    }
    const UiResources& ui = p_.ui;
    CFilerContainerDlg& filer = p_.filer;
    const int rememberedRow = std::max(0, filer.selectedRow());
    playcore::RecordingList collection = filer.CollectRecordings();
    for (std::size_t i = 0; i < collection.size(); ++i) {
        collection[i].listIndex = static_cast<std::int32_t>(i);
    }
    playcore::RecordingList displayed = filer.DisplayedList();
    for (std::size_t i = 0; i < displayed.size(); ++i) {
        displayed[i].listIndex = static_cast<std::int32_t>(i);
    }
    if (collection.size() > FileSelection::kMaxRows) {
        // The dialog says so itself when it cuts the displayed list too: once is enough.
        if (displayed.size() <= FileSelection::kMaxRows) {
            p_.prompts.ShowMessage(&p_.owner, ui, ui.Text(kTextMoreThanTheSelectionShows),
                                   QStringLiteral("ERROR"), MB_OK);
        }
        collection.resize(FileSelection::kMaxRows);
    }
    CFileSelectDlg dialog(&p_.owner, ui, p_.prompts, FileSelection::kDelete);
    dialog.SetCollection(collection);
    dialog.SetDisplayedList(displayed);
    if (dialog.RunModal() != 1 || dialog.chosen().empty()) {
        // Nothing was stopped yet: the recording that plays stays current.
        filer.SelectRow(rememberedRow);
        return false;
    }
    // No movie is open while its files move.
    ReleaseMovies(p_.playback);
    auto work = std::make_shared<Work>();
    work->chosen = dialog.chosen();
    running_ = work;
    QWidget* target = &p_.owner;
    const FileToolPeers peers = p_;
    return p_.frame.StartTool([work, target](ToolJob& job) { Run(*work, job, target); },
                              [work, peers] { work->failure.Show(peers); });
}

void DeleteCommand::Run(Work& work, ToolJob& job, QWidget* target) {
    const auto total = static_cast<std::int64_t>(work.chosen.size());
    std::int64_t done = 0;
    // Last to first, so the rows of the others keep their numbers.
    for (auto it = work.chosen.rbegin(); it != work.chosen.rend() && !job.Cancelled(); ++it) {
        // A recording deleted meanwhile (by another program) is skipped; a
        // card pulled out (the recording's folder gone with it) ends the
        // delete with its failure text, and the list is not read again from
        // a card that is not there.
        const bool mainGone = it->mainPath.empty() || !PathExists(it->mainPath);
        const bool rearGone = it->rearPath.empty() || !PathExists(it->rearPath);
        if (mainGone && rearGone) {
            const std::string& path = it->mainPath.empty() ? it->rearPath : it->mainPath;
            std::error_code ec;
            const fs::path folder = fs::path(path).parent_path();
            if (!fs::is_directory(folder, ec)) {
                work.failure.Set(kTextDeleteFailed, "the folder " + folder.string() + " is gone");
                return;
            }
            job.ReportProgress(++done, total);
            continue;
        }
        if (!TrashCan::MoveToTrash(it->mainPath) || !TrashCan::MoveToTrash(it->rearPath)) {
            // Never deleted without asking: the user decides once the tool has ended.
            std::lock_guard<std::mutex> lock(work.lock);
            work.untrashable.push_back(*it);
            continue;
        }
        job.ReportProgress(++done, total);
    }
    job.ReportProgress(total, total);
    PostAppMessage(target, UM_LIST_CHANGED, 0, 0);
}

void DeleteCommand::OnListChanged() {
    playcore::RecordingList untrashable;
    if (running_) {
        std::lock_guard<std::mutex> lock(running_->lock);
        untrashable.swap(running_->untrashable);
    }
    running_.reset();
    if (!untrashable.empty()) {
        // Asked after the tool's own end, on this thread, one recording at a time.
        p_.frame.AfterDone([this, untrashable] {
            DeleteForGood(untrashable);
            OnListChanged();
        });
        return;
    }
    CFilerContainerDlg& filer = p_.filer;
    PlaybackCoordinator& pc = p_.playback;
    if (filer.sourceKind() != playcore::SourceKind::File) {
        pc.model().SetCurrentIndex(-1);
        filer.ReloadSource();
        // The reload highlights the first row. It becomes the current
        // recording and is opened (stopped) once the tool has ended, as a
        // folder's first row is: a highlighted row that nothing opened would
        // ignore the user's click on it.
        if (filer.RowCount() > 0) {
            pc.model().SetCurrentIndex(0);
        }
        if (!p_.frame.running()) {
            pc.opening().Request(false, true, true);
        }
        // A card whose last recording went has nothing left to export.
        if (filer.sourceKind() == playcore::SourceKind::Removable && filer.fullList().empty()) {
            pc.commands().SetCsvAvailable(false);
            pc.RefreshButtons();
        }
    }
    if (p_.frame.running()) {
        p_.frame.job().SetSucceeded();
    } else {
        p_.prompts.ShowMessage(&p_.owner, p_.ui, p_.ui.Text(kTextDone), p_.ui.Text(kTextEnd),
                               MB_OK);
    }
}

void DeleteCommand::DeleteForGood(const playcore::RecordingList& untrashable) {
    std::string failed;
    for (const playcore::RecordingDescriptor& d : untrashable) {
        const std::string& name = d.mainName.empty() ? d.rearName : d.mainName;
        const int answer = p_.prompts.ShowMessage(
            &p_.owner, p_.ui, PermanentDeleteQuestion(p_.ui, QString::fromStdString(name)),
            p_.ui.Text(kTextConfirm), MB_OKCANCEL);
        if (answer != IDOK) {
            continue;
        }
        for (const std::string& path : {d.mainPath, d.rearPath}) {
            std::error_code ec;
            if (!path.empty() && PathExists(path) && !fs::remove(path, ec)) {
                failed = "cannot delete " + path + ": " + ec.message();
            }
        }
    }
    if (!failed.empty()) {
        ShowToolFailure(p_, kTextDeleteFailed, failed);
    }
}

} // namespace kestrel
