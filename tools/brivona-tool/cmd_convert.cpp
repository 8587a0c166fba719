// brivona-tool convert: the upload conversion of a main-camera recording, as
// the viewer's command makes it: a 1920 x 960 panorama with the top third
// covered, masked regions pixelated, the sound optionally silenced.
#include "playcore/DiskSpace.h"
#include "playcore/UiText.h"
#include "player/MovieConverter.h"

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Returns the one-line summary for this command; its option list omits --stats, --encoder and
// --hw, which kUsage and the parser below accept.
const char* help_convert() {
    return "convert [--mask L,T,R,B]... [--overlay time,speed[,g]] [--mute] [--progress] [--yes] "
           "IN OUTFOLDER  "
           "upload conversion";
}

namespace {

// Ids of texts looked up through playcore::UiTexts: the first heads every failure printed by fail,
// the second reports an existing output when --yes was not given.
constexpr int kTextConvertFailed = 169;
constexpr int kTextConvertedExists = 184;

const char kUsage[] =
    "usage: brivona-tool convert [--mask L,T,R,B]... [--mute] [--progress] [--yes]\n"
    "                            [--overlay time,speed[,g]] [--stats] [--encoder NAME]\n"
    "                            [--hw] IN OUTFOLDER\n"
    "  Writes OUTFOLDER/YM01_<name of IN>: the fisheye picture unwrapped to a\n"
    "  1920 x 960 panorama (H.264, 80 Mbit/s) with the top 320 rows black, and prints\n"
    "  its path.\n"
    "  --mask L,T,R,B  pixelate this rectangle (output pixels; repeatable)\n"
    "  --overlay time,speed[,g]\n"
    "                  write each frame's date and time and speed (and G values) into\n"
    "                  the lower left of the picture, under any mask\n"
    "  --mute          replace the sound by silence (same packets and times)\n"
    "  --progress      print the progress (value/total) on stderr\n"
    "  --yes           replace an existing output (otherwise exit status 2)\n"
    "  --stats         print where the time went on stderr\n"
    "  --encoder NAME  an FFmpeg H.264 encoder instead of the automatic choice\n"
    "  --hw            decode on the graphics hardware where available\n"
    "  Ctrl-C stops the conversion and leaves nothing behind.\n"
    "exit status: 0 written, 1 error, 2 usage or the output exists, 130 stopped\n";

// Cancel flag handed to ConvertMovie through request.cancel; only the signal handler sets it, and
// the atomic keeps that store visible to the conversion.
std::atomic<bool> g_stop{false};

// Signal handler for SIGINT and SIGTERM: it only stores true into the atomic flag and leaves the
// stopping and clean-up to ConvertMovie.
extern "C" void OnConvertInterrupt(int) {
    g_stop.store(true);
}

// Accepts exactly four decimal integers separated by commas, each within -100000..100000, with
// nothing after the last; "10,20,300,400" gives {10,20,300,400}, while "10,20,300" fails at the
// third number because it ends the string where a comma is required.
bool ParseMask(const std::string& s, player::MaskRect* r) {
    int v[4] = {};
    const char* p = s.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        // strtol skips leading blanks and reports through end where the digits stopped; end == p
        // means no number at all, which covers an empty field such as "10,,5,6".
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < -100000 || n > 100000 || (i < 3 && *end != ',') ||
            (i == 3 && *end != '\0')) {
            return false;
        }
        v[i] = static_cast<int>(n);
        // Steps over the comma; after the fourth number this points one past the terminator but is
        // never read.
        p = end + 1;
    }
    *r = player::MaskRect{v[0], v[1], v[2], v[3]};
    return true;
}

} // namespace

// Parses the options into a ConvertRequest, checks source, folder, free space and an existing
// output, then runs ConvertMovie with Ctrl-C wired to cancel. Exit status is 0 written, 1 failed,
// 2 usage or the output exists, 130 cancelled.
int cmd_convert(int argc, char** argv) {
    player::ConvertRequest request;
    bool yes = false;
    bool progress = false;
    bool stats = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--mute") {
            request.removeSound = true;
        } else if (a == "--yes") {
            yes = true;
        } else if (a == "--progress") {
            progress = true;
        } else if (a == "--stats") {
            stats = true;
        } else if (a == "--hw") {
            request.hardwareDecode = true;
        } else if ((a == "--mask" || a == "--encoder" || a == "--overlay") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--overlay") {
                if (!player::ParseOverlayOptions(v, &request.overlay)) {
                    std::fprintf(stderr, "convert: bad overlay '%s' (time,speed[,g])\n%s",
                                 v.c_str(), kUsage);
                    return 2;
                }
                // continue skips the mask parsing below, which serves only --mask.
                continue;
            }
            if (a == "--encoder") {
                request.encoder = v;
                continue;
            }
            // Masks may repeat, and each accepted one is appended to request.regions in
            // command-line order.
            player::MaskRect r;
            if (!ParseMask(v, &r)) {
                std::fprintf(stderr, "convert: bad mask '%s' (L,T,R,B)\n%s", v.c_str(), kUsage);
                return 2;
            }
            request.regions.push_back(r);
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "convert: unknown option or missing value: %s\n%s", a.c_str(),
                         kUsage);
            return 2;
        } else {
            args.push_back(a);
        }
    }
    // Exactly two positional arguments are required: the source movie and the output folder.
    if (args.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Limits FFmpeg's own logging to errors so only this command's messages reach stderr.
    av_log_set_level(AV_LOG_ERROR);
    const playcore::UiTexts text = playcore::UiTexts::FromEnvironment();
    // Prints the localized failure text followed by the detail and yields exit status 1; every
    // later failure goes through it.
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "%s\n%s\n", text(kTextConvertFailed), why.c_str());
        return 1;
    };
    request.sourcePath = args[0];
    const std::string folder = args[1];
    if (!std::filesystem::is_regular_file(request.sourcePath)) {
        return fail("no such file: " + request.sourcePath);
    }
    if (!std::filesystem::is_directory(folder)) {
        return fail("no such folder: " + folder);
    }
    // The output path is fixed before the existence check below, so that check and the conversion
    // use the same name.
    request.outputPath = player::ConvertedName(folder, request.sourcePath);
    const player::ConvertEstimate estimate = player::EstimateConversion(request.sourcePath);
    if (!estimate.ok) {
        return fail(estimate.error);
    }
    // The estimate is compared against the folder's free space before any writing. The needed size
    // is shown in whole MiB, so a peak of 3221225472 bytes prints as 3072 MiB, and equal free
    // space also fails.
    if (estimate.peakBytes >= playcore::FreeSpaceOf(folder)) {
        return fail("not enough free space in " + folder + " (about " +
                    std::to_string(estimate.peakBytes / 1048576) + " MiB needed)");
    }
    // The existence check comes after the space check, so an output that already exists is
    // reported only when the conversion could run; --yes skips it.
    if (!yes && std::filesystem::exists(request.outputPath)) {
        std::fprintf(stderr, "%s\n%s\n", text(kTextConvertedExists), request.outputPath.c_str());
        return 2;
    }
    // The progress callback is set only on request; without it, nothing goes to stderr while
    // converting.
    if (progress) {
        request.progress = [](int value, int total) {
            std::fprintf(stderr, "%d/%d\n", value, total);
        };
    }
    // Must be set before ConvertMovie starts, because it is the only way the handler below reaches
    // the run.
    request.cancel = &g_stop;
    // Ctrl-C and SIGTERM cancel the run, which removes what it wrote; the
    // handlers installed before come back afterwards.
    const auto previousInt = std::signal(SIGINT, OnConvertInterrupt);
    const auto previousTerm = std::signal(SIGTERM, OnConvertInterrupt);
    const player::ConvertResult r = player::ConvertMovie(request);
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    if (stats) {
        const player::ConvertStats& s = r.stats;
        // Frames per second are frames over wall time, e.g. 1800 frames in 60 s print 30.0 fps; a
        // zero wall time prints 0 instead of dividing.
        std::fprintf(stderr,
                     "frames %d  wall %.2f s  %.1f fps\n"
                     "busy: decoder %s %.2f s, unwrap %.2f s (processor %.2f s), encoder %s "
                     "%.2f s, header move %.2f s\n",
                     s.frames, s.wallSec, s.wallSec > 0 ? s.frames / s.wallSec : 0.0,
                     s.decoder.c_str(), s.decodeSec, s.unwrapSec, s.unwrapCpuSec, s.encoder.c_str(),
                     s.encodeSec, s.finishSec);
    }
    // Only success prints to stdout (the output path), so a caller can capture it; every other
    // outcome reports on stderr.
    switch (r.status) {
    case player::ConvertStatus::Success:
        std::printf("%s\n", request.outputPath.c_str());
        return 0;
    case player::ConvertStatus::Cancelled:
        std::fprintf(stderr, "brivona-tool convert: stopped; nothing was written\n");
        // 130 is the usual shell status for a process stopped by Ctrl-C, and it is returned for
        // SIGTERM as well.
        return 130;
    // Any other status is a failure whose reason ConvertMovie puts in r.error.
    default:
        return fail(r.error);
    }
}
