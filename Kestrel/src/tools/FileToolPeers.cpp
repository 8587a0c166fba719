/*
 * Shared helpers of the file tools: a failure slot that the worker fills under a mutex and the
 * user-interface thread empties and shows, the error dialog both use, the release of both movies
 * before files are touched, and a name check that also counts dangling links.
 */
#include "tools/FileToolPeers.h"

#include "playback/PlaybackCoordinator.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/UiResources.h"
#include "tools/FileToolFrame.h"

#include <filesystem>

namespace kestrel {

void ToolFailure::Set(int text, std::string reason) {
    std::lock_guard<std::mutex> lock(lock_);
    text_ = text;
    reason_ = std::move(reason);
}

void ToolFailure::Show(const FileToolPeers& peers) {
    int text = kNoFailureText;
    std::string reason;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Swapping under the lock takes the failure out and leaves kNoFailureText behind, so a
        // second Show shows nothing, and the dialog runs outside the lock.
        std::swap(text, text_);
        reason.swap(reason_);
    }
    if (text != kNoFailureText) {
        ShowToolFailure(peers, text, reason);
    }
}

void ShowToolFailure(const FileToolPeers& peers, int text, const std::string& reason) {
    peers.prompts.ShowMessage(&peers.owner, peers.ui, ToolFailureMessage(peers.ui, text, reason),
                              QStringLiteral("ERROR"), MB_OK);
}

void ReleaseMovies(PlaybackCoordinator& pc) {
    pc.positionFeed().Stop();
    pc.transport().StopPlayback();
    pc.opening().Cancel();
    for (int camera = 0; camera < 2; ++camera) {
        player::PlayerContext& context = pc.context(camera);
        if (pc.ops().IsInitialized(context)) {
            pc.ops().Close(context);
        }
    }
    pc.opening().MovieReleased();
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

} // namespace kestrel
