// brivona-tool snapshot: opens a recording in a player context, seeks to a
// frame while paused and saves what the video window shows (JPEG, or PNG when
// the output ends in ".png"). Needs a display (xvfb-run on a server).
#include "ToolPlayer.h"
#include "player/CPlayer.h"
#include "player/CPlayerTestWindow.h"
#include "player/DisplayMode.h"
#include "player/PlayerContext.h"
#include "player/PlayerMessages.h"
#include "player/PlayerOps.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char* help_snapshot() {
    return "snapshot [--mode M] [--size WxH] [--frame K] FILE OUT  save the view at frame K";
}

namespace {

const char kUsage[] =
    "usage: brivona-tool snapshot [--mode M] [--size WxH] [--frame K] FILE OUT\n"
    "  --mode M     display mode 1 split, 2 round, 3 sphere, 4 panorama (main camera's\n"
    "               context), 5 flat (rear camera's context; the default)\n"
    "  --size WxH   size of the view (default 732x411)\n"
    "  --frame K    the frame on screen at K x the frame period (default 0)\n"
    "OUT is written as JPEG, or PNG when it ends in .png.\n";

// sscanf needs two integers around an 'x'. Text after the height is ignored, so "640x360abc"
// passes. Each side must be 1..8192. On "640" alone, *w may already be set when this returns
// false, but the caller then exits anyway.
bool ParseSize(const char* text, int* w, int* h) {
    return std::sscanf(text, "%dx%d", w, h) == 2 && *w > 0 && *h > 0 && *w <= 8192 && *h <= 8192;
}

} // namespace

// Exit status is 0 when the picture is saved, 1 when the recording cannot be opened, the picture
// of the frame does not arrive or the file cannot be written, and 2 for a usage error.
int cmd_snapshot(int argc, char** argv) {
    // The defaults are mode 5 (flat, in the rear camera's context) and a 732x411 view.
    int mode = 5;
    int width = 732;
    int height = 411;
    long long frame = 0;
    std::string file;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // An option takes a value only when another argument follows. "--mode" given last falls
        // through to the unknown-option branch because it starts with '-'.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(a, "--mode") == 0 && hasValue) {
            // atoi turns non-numeric text into 0, which the mode range check after the loop then
            // rejects.
            mode = std::atoi(argv[++i]);
        } else if (std::strcmp(a, "--size") == 0 && hasValue) {
            if (!ParseSize(argv[++i], &width, &height)) {
                std::fprintf(stderr, "snapshot: bad size '%s'\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(a, "--frame") == 0 && hasValue) {
            // atoll turns non-numeric text into 0, the first frame. A negative number is rejected
            // after the loop.
            frame = std::atoll(argv[++i]);
        } else if (a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "snapshot: unknown option '%s'\n%s", a, kUsage);
            return 2;
        } else if (file.empty()) {
            file = a;
        } else if (out.empty()) {
            out = a;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // The mode must lie between player::ModeSplit and player::ModeFlat. This is checked only after
    // every argument has been read.
    if (file.empty() || out.empty() || mode < player::ModeSplit || mode > player::ModeFlat ||
        frame < 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // The file is checked before any Qt object is created.
    if (!CanOpenForPlayback("snapshot", file)) {
        return 1;
    }
    // Qt sees only the program name, so the tool's own options never reach it. qtArgc is a named
    // variable because QApplication keeps a reference to argc for its whole lifetime.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    ToolPlayer player(width, height);
    if (!player.Open("snapshot", file, mode)) {
        return 1;
    }
    player::PlayerContext& ctx = player.ctx();
    const player::PlayerOps& ops = player.ops();
    ops.SeekToFrame(ctx, frame);
    // The seek runs without waiting for its picture. WaitUntil then polls the renderer's
    // SeekSettled with a limit of 20000, and the command fails if the seek has not settled by
    // then.
    if (!player::CPlayerTestWindow::WaitUntil([&] { return ctx.renderer->SeekSettled(); }, 20000)) {
        std::fprintf(stderr, "snapshot: the picture of frame %lld did not arrive\n", frame);
        return 1;
    }
    player::CPlayerTestWindow::Pump(50);
    std::string why;
    // SaveSnapshot explains a failure in `why`, which is printed with the output path.
    if (!ops.SaveSnapshot(ctx, out, &why)) {
        std::fprintf(stderr, "snapshot: cannot write %s: %s\n", out.c_str(), why.c_str());
        return 1;
    }
    ops.Close(ctx);
    return 0;
}
