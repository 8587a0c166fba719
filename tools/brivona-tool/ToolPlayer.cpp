/*
 * Runs one player in its own test window. CanOpenForPlayback checks the path first; Open then
 * picks one of two contexts by display mode, initialises and opens it, waits for the
 * topology-ready message and applies the mode and aspect.
 */
#include "ToolPlayer.h"

#include "playcore/OpenRegularFile.h"
#include "playcore/TextEscape.h"
#include "player/DisplayMode.h"
#include "player/PlayerMessages.h"

#include <QString>
#include <cstdio>

ToolPlayer::ToolPlayer(int width, int height)
    : window_(width, height), ops_(player::MakePlayerOps()), width_(width), height_(height) {
    window_.show();
}

bool CanOpenForPlayback(const char* command, const std::string& file) {
    // The decoder opens the path itself, and a FIFO under a recording's name
    // would block it for good: only a regular file is handed on.
    const int fd = playcore::OpenRegularFile(file);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot open %s: %s\n", command,
                     playcore::EscapeForText(file).c_str(),
                     playcore::OpenRegularFileError(errno).c_str());
        return false;
    }
    ::close(fd);
    return true;
}

bool ToolPlayer::Open(const char* command, const std::string& file, int mode) {
    if (!CanOpenForPlayback(command, file)) {
        return false;
    }
    // The flat mode uses the second context, the others the first; ctx() reads index_, so it is
    // set before ctx() is used.
    index_ = mode == player::ModeFlat ? 1 : 0;
    player::PlayerContext& c = ctx();
    ops_.Init(c, &window_, QStringLiteral("メイリオ"));
    if (!ops_.Open(c, file)) {
        std::fprintf(stderr, "%s: cannot open %s for playback\n", command, file.c_str());
        return false;
    }
    // A bounded wait: false when the ready message does not arrive in time.
    if (!window_.WaitForMessage(player::kMsgTopologyReady, 20000)) {
        std::fprintf(stderr, "%s: %s did not become ready\n", command, file.c_str());
        return false;
    }
    ops_.SetDisplayMode(c, mode);
    // The aspect is set only for modes other than flat.
    if (mode != player::ModeFlat) {
        ops_.SetAspect(c, width_, height_);
    }
    return true;
}
