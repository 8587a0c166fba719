// brivona-tool clip: keeps a time range of one recording (both cameras, or
// one) as a recording of its own, losslessly and with its sensor records,
// named so that the viewer lists it with the source's trigger. A range that
// runs past the end goes on into the next recording when that is named too.
#include "playcore/ClipAcross.h"
#include "playcore/ClipNames.h"
#include "playcore/DiskSpace.h"
#include "playcore/MovieClip.h"
#include "playcore/MovieProbe.h"
#include "playcore/RecordingNames.h"
#include "playcore/UiText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One line for the tool's list of commands, also used as the usage line.
const char* help_clip() {
    return "clip [--from S] [--to S] [--around S [--before A] [--after B]] [--mode "
           "main|rear|both] [--yes] OUTFOLDER FILE [NEXT]   keep a time range losslessly";
}

namespace {

// The number of the UiTexts message shown when an output name is already taken.
constexpr int kTextSameNameExists = 93;
constexpr double kDefaultAroundSec = 15.0; // before and after an --around moment
// Exit 2 for usage problems and for an existing output without --yes; exit 1 when the work fails.
constexpr int kUsage = 2;
constexpr int kFailed = 1;

int Fail(const std::string& why) {
    std::fprintf(stderr, "clip: %s\n", why.c_str());
    return kFailed;
}

int Usage(const std::string& why) {
    if (!why.empty()) {
        std::fprintf(stderr, "clip: %s\n", why.c_str());
    }
    std::fprintf(stderr, "usage: brivona-tool %s\n", help_clip());
    return kUsage;
}

// A number of seconds, at least 0.
std::optional<double> Seconds(const char* text) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Refuses empty text, trailing characters, out-of-range values, inf, nan and negatives: "12.5"
    // gives 12.5, while "12s" and "-1" give nullopt.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v) || v < 0) {
        return std::nullopt;
    }
    return v;
}

void Describe(const char* camera, const playcore::ClipPart* p) {
    if (p == nullptr) {
        return;
    }
    uint64_t frames = 0;
    uint64_t sound = 0;
    for (const playcore::ClipTrack& t : p->tracks) {
        // Tracks with handler "vide" count as frames; the samples of every other track count as
        // sound.
        if (std::string(t.handler) == "vide") {
            frames += t.samples;
        } else {
            sound += t.samples;
        }
    }
    // The times are the range actually kept, which can start before the asked one.
    std::fprintf(stderr, "%s: %.3f-%.3f s of the source, %llu frames, %llu sound samples", camera,
                 p->keptFromSec, p->keptToSec, static_cast<unsigned long long>(frames),
                 static_cast<unsigned long long>(sound));
    if (p->sensorBox) {
        std::fprintf(stderr, ", %llu sensor records from record %llu",
                     static_cast<unsigned long long>(p->sensorRecords),
                     static_cast<unsigned long long>(p->firstSensorRecord));
    }
    std::fprintf(stderr, "\n");
}

struct Recording {
    std::string mainPath;
    std::string rearPath;
};

// The recording a file belongs to, named by either of its files (the partner
// is found as the viewer finds it), with the cameras of `mode`.
bool Resolve(const std::string& path, playcore::JoinMode mode, Recording* out, std::string* why) {
    // is_regular_file follows symbolic links.
    if (!std::filesystem::is_regular_file(path)) {
        *why = "no such file: " + path;
        return false;
    }
    const std::string_view name = playcore::FileNamePart(path);
    // The partner may be empty when none is found; the mode and empty checks below deal with that.
    if (playcore::IsMainFileName(name)) {
        out->mainPath = path;
        out->rearPath = playcore::FindPartnerFile(path);
    } else if (playcore::IsRearFileName(name)) {
        out->rearPath = path;
        out->mainPath = playcore::FindPartnerFile(path);
    } else {
        *why = "not a recording file name: " + path;
        return false;
    }
    // The unwanted camera is dropped after the partner lookup: --mode rear naming a main file
    // keeps only its rear partner and fails when there is none.
    if (mode == playcore::JoinMode::Rear) {
        out->mainPath.clear();
    }
    if (mode == playcore::JoinMode::Main) {
        out->rearPath.clear();
    }
    if (out->mainPath.empty() && out->rearPath.empty()) {
        *why = "the recording has no file of the chosen camera: " + path;
        return false;
    }
    return true;
}

} // namespace

// Parses the arguments, turns --around into a range, resolves and plans the recording and the
// optional next one, checks free space and an existing output name, writes the clip, then reports
// each part on stderr and prints the output paths on stdout.
int cmd_clip(int argc, char** argv) {
    using playcore::JoinMode;
    JoinMode mode = JoinMode::Both;
    bool yes = false;
    std::optional<double> from;
    std::optional<double> to;
    std::optional<double> around;
    std::optional<double> before;
    std::optional<double> after;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Options that take seconds map to the optional they fill; a repeated option overwrites
        // the earlier value.
        std::optional<double>* number = a == "--from"     ? &from
                                        : a == "--to"     ? &to
                                        : a == "--around" ? &around
                                        : a == "--before" ? &before
                                        : a == "--after"  ? &after
                                                          : nullptr;
        if (number != nullptr) {
            // A missing value and a bad number both end in the same usage error.
            if (i + 1 >= argc || !(*number = Seconds(argv[++i]))) {
                return Usage(a + " needs a number of seconds (0 or more)");
            }
        } else if (a == "--yes") {
            yes = true;
        } else if (a == "--mode" && i + 1 < argc) {
            const std::string m = argv[++i];
            if (m == "main") {
                mode = JoinMode::Main;
            } else if (m == "rear") {
                mode = JoinMode::Rear;
            } else if (m == "both") {
                mode = JoinMode::Both;
            } else {
                return Usage("unknown mode '" + m + "'");
            }
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: brivona-tool %s\n", help_clip());
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option '" + a + "'");
        } else {
            args.push_back(a);
        }
    }
    // Folder and file, optionally followed by the next recording.
    if (args.size() != 2 && args.size() != 3) {
        return Usage("");
    }
    if (around && (from || to)) {
        return Usage("--around cannot be given with --from or --to");
    }
    if (!around && (before || after)) {
        return Usage("--before and --after go with --around");
    }
    if (around) {
        // With the default 15 s, --around 10 gives 0 (clamped from -5) to 25; --around 40 --before
        // 5 gives 35 to 55.
        from = std::max(0.0, *around - before.value_or(kDefaultAroundSec));
        to = *around + after.value_or(kDefaultAroundSec);
    }

    const std::string& folder = args[0];
    if (!std::filesystem::is_directory(folder)) {
        return Fail("no such folder: " + folder);
    }
    Recording rec;
    std::string why;
    if (!Resolve(args[1], mode, &rec, &why)) {
        return Fail(why);
    }
    playcore::MovieClip clip;
    if (!clip.Open(rec.mainPath, rec.rearPath)) {
        return Fail(clip.error());
    }
    const double duration = clip.DurationSec();
    const double start = from.value_or(0.0);
    // Only the start is checked against the length here.
    if (start >= duration) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "the range starts at %.3f s, at or after the end of the recording (%.3f s)",
                      start, duration);
        return Fail(text);
    }
    // Without --to, the range runs to the end of the recording.
    to = to.value_or(duration);
    // A range past the end goes on into the next recording when it is named.
    const bool across = *to > duration && args.size() == 3;
    // Without a next recording a longer range only draws this warning.
    if (*to > duration && !across) {
        std::fprintf(stderr,
                     "clip: the range runs past the end of the recording (%.3f s), so the clip "
                     "ends there; name the next recording after this one to clip on into it\n",
                     duration);
    }
    // A third name that the range does not reach only draws a warning.
    if (args.size() == 3 && !across) {
        std::fprintf(stderr, "clip: the range ends inside the first recording; %s is not used\n",
                     args[2].c_str());
    }
    if (!clip.Plan({start, *to})) {
        return Fail(clip.error());
    }
    Recording nextRec;
    playcore::MovieClip next;
    if (across) {
        if (!Resolve(args[2], mode, &nextRec, &why)) {
            return Fail(why);
        }
        // The next recording is planned from its start for the remainder: with a 60 s recording
        // and --to 75 it gives 0 to 15 s.
        if (!next.Open(nextRec.mainPath, nextRec.rearPath) || !next.Plan({0.0, *to - duration})) {
            return Fail(next.error());
        }
    }
    // The main part is used when present, else the rear; its kept start goes into the output
    // names.
    const playcore::ClipPart* first =
        clip.mainPart() != nullptr ? clip.mainPart() : clip.rearPart();
    // The last argument is the number of recordings joined: 2 across, 1 otherwise.
    const playcore::JoinOutputNames out = playcore::MakeClipOutputNames(
        folder, mode, rec.mainPath, rec.rearPath, first->keptFromSec, across ? 2 : 1);
    // Across two recordings the two clips exist beside the joined one for a
    // moment.
    const uint64_t needed =
        across ? 2 * (clip.OutputBytes() + next.OutputBytes()) : clip.OutputBytes();
    // Equal space counts as too little: across two clips of 100 and 50 MB, 300 MB must be strictly
    // less than the free space.
    if (needed >= playcore::FreeSpaceOf(folder)) {
        return Fail("not enough free space in " + folder);
    }
    // Only one output is tested: the main one when present, else the rear. --yes skips the test
    // and the existing file is written over.
    const std::string& asked = !out.mainOut.empty() ? out.mainOut : out.rearOut;
    if (!yes && std::filesystem::exists(asked)) {
        const playcore::UiTexts text = playcore::UiTexts::FromEnvironment();
        std::fprintf(stderr, "%s\n%s\n", text(kTextSameNameExists), asked.c_str());
        return kUsage;
    }
    const auto progress = [](int v, int t) {
        // Progress as a percentage of the total; with a total of 0 the raw value is printed.
        std::fprintf(stderr, "%d%%\n", t > 0 ? v * 100 / t : v);
    };
    if (across) {
        if (!playcore::WriteClipAcross(clip, next, out.mainOut, out.rearOut, 100, progress, nullptr,
                                       &why)) {
            return Fail(why);
        }
    } else if (!clip.Write(out.mainOut, out.rearOut, 100, progress)) {
        return Fail(clip.error());
    }
    Describe("main", clip.mainPart());
    Describe("rear", clip.rearPart());
    if (across) {
        Describe("main, next recording", next.mainPart());
        Describe("rear, next recording", next.rearPart());
    }
    // A kept start earlier than the asked one means the clip begins at an earlier key frame: asked
    // 10.0, kept 8.5 reports 1.500 s.
    if (first->keptFromSec < start) {
        std::fprintf(stderr, "the clip starts at the key frame %.3f s before the asked start\n",
                     start - first->keptFromSec);
    }
    // Each written output is printed on stdout, one per line; one the viewer would refuse is still
    // printed, and the exit stays 0.
    for (const std::string* o : {&out.mainOut, &out.rearOut}) {
        if (o->empty()) {
            continue;
        }
        // The viewer's own test of a movie it will play.
        if (!playcore::ProbeMovie(*o).accepted) {
            std::fprintf(stderr,
                         "clip: %s is too short for the viewer to play (it plays movies longer "
                         "than 1.5 s)\n",
                         o->c_str());
        }
        std::printf("%s\n", o->c_str());
    }
    return 0;
}
