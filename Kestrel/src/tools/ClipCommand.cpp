#include "tools/ClipCommand.h"

#include "playback/PlaybackCoordinator.h"
#include "playback/RecordingListPort.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/UiResources.h"
#include "tools/CClipDlg.h"
#include "tools/ClipChoice.h"
#include "tools/FileToolFrame.h"

#include <playcore/ClipAcross.h>
#include <playcore/ClipNames.h>
#include <playcore/DiskSpace.h>
#include <playcore/MovieClip.h>
#include <playcore/Settings.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace kestrel {

namespace {

constexpr int kTextFileExists = 93;
constexpr int kTextConfirm = 106;
constexpr int kTextFailed = 221;

// The tool's outcome, as the worker leaves it for the tool's end.
enum ClipStatus : int { kClipSaved = 0, kClipFailed = 1, kClipCancelled = 2 };

// The camera starts its next file within a second or two of the last one's end.
constexpr double kContinuesWithinSec = 2.0;
constexpr double kSecondsPerDay = 86400.0;

// The recording of the displayed list that continues row `index` (the row
// before or after it, whichever order the list has, whose name's time of day
// is where this one ends), when it has a file of each camera this one has.
std::optional<playcore::RecordingDescriptor>
ContinuingRecording(RecordingListPort& list, int index,
                    const playcore::RecordingDescriptor& current, double durationSec, bool hasMain,
                    bool hasRear) {
    const std::optional<double> start = NameTimeOfDay(playcore::DescriptorName(current));
    if (!start) {
        return std::nullopt;
    }
    for (int row : {index + 1, index - 1}) {
        std::optional<playcore::RecordingDescriptor> next = list.Recording(row);
        if (!next || next->group != 0 || (hasMain && next->mainPath.empty()) ||
            (hasRear && next->rearPath.empty())) {
            continue;
        }
        const std::optional<double> nextStart = NameTimeOfDay(playcore::DescriptorName(*next));
        if (!nextStart) {
            continue;
        }
        const double gap = std::fmod(*nextStart - *start + kSecondsPerDay, kSecondsPerDay);
        if (std::abs(gap - durationSec) <= kContinuesWithinSec) {
            return next;
        }
    }
    return std::nullopt;
}

// The length of a recording as the engine cuts it: of its main file, else
// of its rear file; 0 when neither opens.
double ClipLength(const std::string& mainPath, const std::string& rearPath) {
    playcore::MovieClip probe;
    if (!probe.Open(mainPath, mainPath.empty() ? rearPath : "")) {
        return 0;
    }
    return probe.DurationSec();
}

} // namespace

void ClipCommand::Fail(const FileToolPeers& peers, const std::string& reason) {
    ShowToolFailure(peers, kTextFailed, reason);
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
    PlaybackCoordinator& pc = p_.playback;
    const UiResources& ui = p_.ui;
    if (p_.frame.running() || !pc.opening().movieLoaded() || pc.list() == nullptr) {
        return false;
    }
    std::optional<playcore::RecordingDescriptor> recording;
    recording = pc.list()->Recording(pc.model().currentIndex());
    if (!recording) {
        return false;
    }
    // The range is around the picture on screen: a playing movie stops there.
    if (pc.PlayState(pc.activeCamera()) == player::PlayState::Playing) {
        pc.transport().PlayPause();
    }
    const player::PlayerOps& ops = pc.ops();
    player::PlayerContext& active = pc.active();
    const double positionSec =
        static_cast<double>(ops.GetPosition(active)) * ops.GetFramePeriod(active) / 1000.0;
    // A camera whose file did not open as a movie is not offered.
    const bool hasMain = !recording->mainPath.empty() && pc.opening().fileValid(0) &&
                         player::HoldsMovie(pc.PlayState(0));
    const bool hasRear = !recording->rearPath.empty() && pc.opening().fileValid(1) &&
                         player::HoldsMovie(pc.PlayState(1));
    if (!hasMain && !hasRear) {
        return false;
    }

    const double durationSec =
        ClipLength(hasMain ? recording->mainPath : "", hasMain ? "" : recording->rearPath);
    if (durationSec <= 0) {
        Fail(p_, "the recording cannot be read as a movie");
        return false;
    }
    ClipChoice offered(positionSec, durationSec, StartOfDay(*recording), hasMain, hasRear);
    // A range past the end goes on into the recording that continues this one.
    std::optional<playcore::RecordingDescriptor> following;
    following = ContinuingRecording(*pc.list(), pc.model().currentIndex(), *recording, durationSec,
                                    hasMain, hasRear);
    if (following) {
        offered.SetNextRecording(
            ClipLength(hasMain ? following->mainPath : "", hasMain ? "" : following->rearPath));
    }
    CClipDlg dialog(&p_.owner, ui, offered,
                    ui.settings().Read(keys::kFolderPath, keys::kClipFolder));
    if (dialog.RunModal() != 1) {
        return false;
    }
    const ClipChoice& choice = dialog.choice();
    const std::string folder = dialog.folder();
    const playcore::JoinMode mode = choice.mode();
    const bool withMain = mode != playcore::JoinMode::Rear;
    const bool withRear = mode != playcore::JoinMode::Main;

    auto clip = std::make_shared<playcore::MovieClip>();
    if (!clip->Open(withMain ? recording->mainPath : "", withRear ? recording->rearPath : "") ||
        !clip->Plan({choice.fromSec(), choice.toSec()})) {
        Fail(p_, clip->error());
        return false;
    }
    // The part in the next recording: what is left of the range after this
    // recording's end as the engine measures it.
    std::shared_ptr<playcore::MovieClip> next;
    const double leftSec = choice.toSec() - clip->DurationSec();
    if (following && choice.runsIntoNext() && leftSec > 0) {
        next = std::make_shared<playcore::MovieClip>();
        if (!next->Open(withMain ? following->mainPath : "", withRear ? following->rearPath : "") ||
            !next->Plan({0.0, leftSec})) {
            Fail(p_, next->error());
            return false;
        }
    }
    const playcore::ClipPart* first =
        clip->mainPart() != nullptr ? clip->mainPart() : clip->rearPart();
    const playcore::JoinOutputNames out = playcore::MakeClipOutputNames(
        folder, mode, recording->mainPath, recording->rearPath, first->keptFromSec, next ? 2 : 1);
    // Across two recordings both parts exist beside the joined clip for a
    // moment.
    const std::uint64_t needed =
        next ? 2 * (clip->OutputBytes() + next->OutputBytes()) : clip->OutputBytes();
    if (needed >= playcore::FreeSpaceOf(folder)) {
        Fail(p_, "not enough free space in " + folder);
        return false;
    }
    if (PathExists(!out.mainOut.empty() ? out.mainOut : out.rearOut) &&
        p_.prompts.ShowMessage(&p_.owner, ui, ui.Text(kTextFileExists), ui.Text(kTextConfirm),
                               MB_OKCANCEL) != IDOK) {
        return false;
    }

    // As every file tool: the players stop, and the tool's end opens the
    // recording again.
    pc.transport().StopPlayback();
    auto status = std::make_shared<std::atomic<int>>(kClipFailed);
    // Written by the worker before it ends, read by the finish after it.
    auto reason = std::make_shared<std::string>();
    const FileToolPeers peers = p_;
    const bool started = p_.frame.StartTool(
        [clip, next, out, status, reason](ToolJob& tool) {
            const auto progress = [&tool](int value, int total) {
                tool.ReportProgress(value, total);
            };
            std::string why;
            const bool saved =
                next ? playcore::WriteClipAcross(*clip, *next, out.mainOut, out.rearOut, 100,
                                                 progress, tool.CancelFlag(), &why)
                     : clip->Write(out.mainOut, out.rearOut, 100, progress, tool.CancelFlag());
            // A cancel that came as the last file was named still leaves a
            // complete clip: what is on the disk decides.
            if (!saved) {
                *reason = next ? why : clip->error();
            }
            status->store(saved ? kClipSaved : tool.Cancelled() ? kClipCancelled : kClipFailed);
            if (saved) {
                tool.ReportProgress(100, 100);
                tool.SetSucceeded();
            }
        },
        [peers, folder, status, reason] { Finish(peers, folder, status->load(), *reason); });
    if (!started) {
        Fail(p_, "");
        return false;
    }
    return true;
}

void ClipCommand::Finish(const FileToolPeers& peers, const std::string& folder, int status,
                         const std::string& reason) {
    if (status == kClipSaved) {
        peers.ui.settings().Write(playcore::settings::kFolderPath, playcore::settings::kClipFolder,
                                  folder);
    } else if (status == kClipFailed) {
        Fail(peers, reason);
    }
}

} // namespace kestrel
