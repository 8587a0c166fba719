#include "tools/SnapshotCommand.h"

#include "files/CFilerContainerDlg.h"
#include "files/PromptForFolder.h"
#include "playback/PlaybackCoordinator.h"
#include "shell/KestrelLayouter.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/UiResources.h"
#include "tools/FileToolFrame.h"
#include "tools/FileToolNames.h"
#include "views/CMovieStatic.h"

#include <playcore/Settings.h>
#include <player/DisplayMode.h>

#include <algorithm>
#include <filesystem>

namespace kestrel {

namespace {

namespace fs = std::filesystem;

constexpr int kTextFileExists = 93;
constexpr int kTextSnapshotFailed = 100;
constexpr int kTextChooseBackupFolder = 102;
constexpr int kTextConfirm = 106;
constexpr int kTextDone = 48;
constexpr int kTextEnd = 49;

constexpr QSize kWideCapture(1280, 720);
constexpr QSize kRoundCapture(960, 720);
constexpr QSize kPanoramaCapture(2469, 720);

} // namespace

QSize SnapshotCaptureSize(int displayMode, QSize movieSize) {
    switch (displayMode) {
    case player::ModeSplit:
    case player::ModeSphere:
        return kWideCapture;
    case player::ModeFullFrame:
        return kRoundCapture;
    case player::ModePanorama:
        return kPanoramaCapture;
    default:
        return movieSize.width() > 0 && movieSize.height() > 0 ? movieSize : QSize();
    }
}

std::int64_t SnapshotCommand::ShownFrameIndex() {
    PlaybackCoordinator& pc = p_.playback;
    const int holder = std::max(pc.opening().trackHolder(), 0);
    player::PlayerContext& context = pc.context(holder);
    if (!pc.ops().IsInitialized(context)) {
        return 0;
    }
    // The picture on screen; the player's clock only while none is shown.
    const std::int64_t shown = player::ShownFrame(context);
    return shown >= 0 ? shown : pc.ops().GetPosition(context);
}

bool SnapshotCommand::Capture(int camera, const std::string& path, std::string* error) {
    PlaybackCoordinator& pc = p_.playback;
    const player::PlayerOps& ops = pc.ops();
    player::PlayerContext& ctx = pc.context(camera);
    CMovieStatic* view = p_.views[static_cast<size_t>(camera)];
    QWidget* video = view->videoWindow();
    int movieWidth = 0;
    int movieHeight = 0;
    ops.GetVideoSize(ctx, &movieWidth, &movieHeight);
    const QSize size = SnapshotCaptureSize(view->displayMode(), QSize(movieWidth, movieHeight));
    if (video == nullptr || size.isEmpty()) {
        return ops.SaveSnapshot(ctx, path, error);
    }
    // The picture is drawn again off screen at the capture size, the view
    // covered meanwhile; the window on screen never takes that size.
    // Hidden as the window had it (not as its parent has it: the camera not
    // shown sits in a window that is never shown).
    const QRect placed = video->geometry();
    const bool hidden = video->isHidden();
    view->SetCovered(true);
    video->hide();
    video->setGeometry(QRect(placed.topLeft(), size));
    ops.SetKeepAspect(ctx, 0);
    ops.SetAspect(ctx, size.width(), size.height());
    const bool saved = ops.SaveSnapshot(ctx, path, error);
    // Back as it was: the view's size, its aspect and the keep-aspect flag.
    video->setGeometry(placed);
    ops.SetAspect(ctx, placed.width(), placed.height());
    ops.SetKeepAspect(ctx, p_.window.keepAspect ? 1 : 0);
    video->setHidden(hidden);
    view->SetCovered(false);
    ops.Repaint(ctx);
    return saved;
}

void SnapshotCommand::Run() {
    PlaybackCoordinator& pc = p_.playback;
    CFilerContainerDlg* filer = &p_.filer;
    if (p_.frame.running() || !pc.opening().movieLoaded()) {
        return;
    }
    const UiResources& ui = p_.ui;
    // A playing movie (play state 2) is paused for the still.
    if (pc.PlayState(pc.activeCamera()) == player::PlayState::Playing) {
        pc.transport().PlayPause();
    }
    pc.DisableAllButtons();
    const std::string folder =
        PromptForFolder(&p_.owner, ui, playcore::settings::kFolderPath,
                        playcore::settings::kSnapshotFolder, ui.Text(kTextChooseBackupFolder));
    enum class Result { Saved, Failed, Cancelled } result = Result::Cancelled;
    std::string reason;
    if (!folder.empty()) {
        const int row = std::max(0, filer->selectedRow());
        const std::optional<playcore::RecordingDescriptor> rec = filer->DisplayedAt(row);
        const std::string name =
            rec ? (rec->mainName.empty() ? rec->rearName : rec->mainName) : std::string();
        // The name carries the frame on screen, read again after any question
        // (a picture due at the paused clock may still arrive meanwhile), so
        // the file shows the frame its name says.
        std::string mainPath;
        std::string confirmed;
        bool proceed = false;
        for (;;) {
            mainPath = SnapshotPath(folder, name, rec ? rec->serial : 0, ShownFrameIndex());
            std::error_code ec;
            if (fs::is_directory(mainPath, ec)) {
                result = Result::Failed;
                reason = mainPath + " is a folder";
                break;
            }
            if (!PathExists(mainPath) || mainPath == confirmed) {
                proceed = true;
                break;
            }
            if (p_.prompts.ShowMessage(&p_.owner, ui, ui.Text(kTextFileExists),
                                       ui.Text(kTextConfirm), MB_OKCANCEL) != IDOK) {
                result = Result::Cancelled;
                break;
            }
            confirmed = mainPath;
        }
        if (proceed) {
            // Each camera with a movie is saved; a camera without one has
            // nothing to save. A save that fails (a full disk, a card pulled)
            // makes the whole snapshot a failure, though the other camera's
            // complete file stays: the user must not be told all went well.
            int saved = 0;
            bool failed = false;
            const std::string paths[2] = {mainPath, RearSnapshotPath(mainPath)};
            for (int camera = 0; camera < 2; ++camera) {
                // A context that is not initialised holds no movie.
                if (!player::HoldsMovie(pc.PlayState(camera))) {
                    continue;
                }
                std::string why;
                if (Capture(camera, paths[camera], &why)) {
                    ++saved;
                } else {
                    failed = true;
                    reason = why;
                }
            }
            result = saved > 0 && !failed ? Result::Saved : Result::Failed;
            if (result == Result::Saved) {
                ui.settings().Write(playcore::settings::kFolderPath,
                                    playcore::settings::kSnapshotFolder, folder);
            }
        }
    }
    if (result == Result::Failed) {
        p_.prompts.ShowMessage(&p_.owner, ui, ToolFailureMessage(ui, kTextSnapshotFailed, reason),
                               QStringLiteral("ERROR"), MB_OK);
    } else if (result == Result::Saved) {
        p_.prompts.ShowMessage(&p_.owner, ui, ui.Text(kTextDone), ui.Text(kTextEnd), MB_OK);
    }
    pc.RefreshButtons();
}

} // namespace kestrel
