#include "tools/ClipCommand.h"

#include "playback/PlaybackCoordinator.h"
#include "playback/RecordingListPort.h"
#include "shell/CKestrelDlg.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/UiResources.h"
#include "tools/CClipDlg.h"
#include "tools/ClipChoice.h"
#include "tools/FileToolFrame.h"

#include <playcore/ClipNames.h>
#include <playcore/DiskSpace.h>
#include <playcore/MovieClip.h>
#include <playcore/Settings.h>

#include <atomic>
#include <filesystem>
#include <memory>

namespace kestrel {

namespace {

constexpr int kTextFileExists = 93;
constexpr int kTextConfirm = 106;
constexpr int kTextFailed = 221;

// The tool's outcome, as the worker leaves it for the tool's end.
enum ClipStatus : int { kClipSaved = 0, kClipFailed = 1, kClipCancelled = 2 };

bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

} // namespace

void ClipCommand::Fail(CKestrelDlg& dlg) {
    dlg.prompts().ShowMessage(&dlg, dlg.ui(), dlg.ui().Text(kTextFailed), QStringLiteral("ERROR"),
                              MB_OK);
}

std::optional<double> ClipCommand::StartOfDay(const playcore::RecordingDescriptor& recording) {
    const playcore::CalendarTime& t = recording.startTime;
    if (t.year != 0 && t.hour < 24 && t.minute < 60 && t.second < 60) {
        return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.milliseconds / 1000.0;
    }
    return NameTimeOfDay(playcore::DescriptorName(recording));
}

bool ClipCommand::Start() {
    namespace keys = playcore::settings;
    PlaybackCoordinator& pc = d_.playback();
    const UiResources& ui = d_.ui();
    if (d_.tools().running() || !pc.state().movieLoaded || pc.list() == nullptr) {
        return false;
    }
    std::optional<playcore::RecordingDescriptor> recording;
    {
        std::lock_guard lock(pc.ListLock());
        recording = pc.list()->Recording(pc.state().currentIndex);
    }
    if (!recording) {
        return false;
    }
    // The range is around the picture on screen: a playing movie stops there.
    if (pc.PlayState(pc.activeCamera()) == 2) {
        pc.transport().PlayPause();
    }
    const player::PlayerOps& ops = pc.ops();
    player::PlayerContext& active = pc.active();
    const double positionSec =
        static_cast<double>(ops.GetPosition(active)) * ops.GetFramePeriod(active) / 1000.0;
    // A camera whose file did not open as a movie is not offered.
    const bool hasMain =
        !recording->mainPath.empty() && pc.state().fileValid[0] && pc.PlayState(0) != 0;
    const bool hasRear =
        !recording->rearPath.empty() && pc.state().fileValid[1] && pc.PlayState(1) != 0;
    if (!hasMain && !hasRear) {
        return false;
    }

    // The recording's length as the engine cuts it (of the main file, else
    // the rear one).
    double durationSec = 0;
    {
        playcore::MovieClip probe;
        if (!probe.Open(hasMain ? recording->mainPath : "", hasMain ? "" : recording->rearPath)) {
            Fail(d_);
            return false;
        }
        durationSec = probe.DurationSec();
    }
    const ClipChoice offered(positionSec, durationSec, StartOfDay(*recording), hasMain, hasRear);
    CClipDlg dialog(&d_, ui, offered, ui.settings().Read(keys::kFolderPath, keys::kClipFolder));
    if (dialog.RunModal() != 1) {
        return false;
    }
    const ClipChoice& choice = dialog.choice();
    const std::string folder = dialog.folder();
    const playcore::JoinMode mode = choice.mode();
    const std::string mainPath = mode != playcore::JoinMode::Rear ? recording->mainPath : "";
    const std::string rearPath = mode != playcore::JoinMode::Main ? recording->rearPath : "";

    auto clip = std::make_shared<playcore::MovieClip>();
    if (!clip->Open(mainPath, rearPath) || !clip->Plan({choice.fromSec(), choice.toSec()})) {
        Fail(d_);
        return false;
    }
    const playcore::ClipPart* first =
        clip->mainPart() != nullptr ? clip->mainPart() : clip->rearPart();
    const playcore::JoinOutputNames out = playcore::MakeClipOutputNames(
        folder, mode, recording->mainPath, recording->rearPath, first->keptFromSec);
    if (clip->OutputBytes() >= playcore::FreeSpaceOf(folder)) {
        Fail(d_);
        return false;
    }
    if (Exists(!out.mainOut.empty() ? out.mainOut : out.rearOut) &&
        d_.prompts().ShowMessage(&d_, ui, ui.Text(kTextFileExists), ui.Text(kTextConfirm),
                                 MB_OKCANCEL) != IDOK) {
        return false;
    }

    // As every file tool: the players stop, and the tool's end opens the
    // recording again.
    pc.transport().StopPlayback();
    auto status = std::make_shared<std::atomic<int>>(kClipFailed);
    CKestrelDlg* dlg = &d_;
    const bool started = d_.tools().StartTool(
        [clip, out, status](ToolJob& tool) {
            const bool saved = clip->Write(
                out.mainOut, out.rearOut, 100,
                [&tool](int value, int total) { tool.ReportProgress(value, total); },
                tool.CancelFlag());
            // A cancel that came as the last file was named still leaves a
            // complete clip: what is on the disk decides.
            status->store(saved ? kClipSaved : tool.Cancelled() ? kClipCancelled : kClipFailed);
            if (saved) {
                tool.ReportProgress(100, 100);
                tool.SetSucceeded();
            }
        },
        [dlg, folder, status] { Finish(*dlg, folder, status->load()); });
    if (!started) {
        Fail(d_);
        return false;
    }
    return true;
}

void ClipCommand::Finish(CKestrelDlg& dlg, const std::string& folder, int status) {
    if (status == kClipSaved) {
        dlg.ui().settings().Write(playcore::settings::kFolderPath, playcore::settings::kClipFolder,
                                  folder);
    } else if (status == kClipFailed) {
        Fail(dlg);
    }
}

} // namespace kestrel
