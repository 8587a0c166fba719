// brivona-tool events: the events the viewer finds in a recording's sensor
// records (the list its graph marks, its event jumps step through and its
// map pins), with the sample, frame, time and position of each.
#include "Json.h"
#include "NumberText.h"

#include "playcore/EventList.h"
#include "playcore/MovieProbe.h"
#include "playcore/SensorTrack.h"
#include "playcore/TextEscape.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Returns the one-line summary for this command.
const char* help_events() {
    return "events [--json] [--frames F] [--off CH]... FILE...  the sensor events of recordings";
}

namespace {

using namespace playcore;

const char kUsage[] =
    "usage: brivona-tool events [--json] [--frames F] [--off CH]... FILE...\n"
    "  Lists the events of each recording's sensor records as the viewer finds them:\n"
    "  marker type and label, channel, position (frame, or record when the movie has\n"
    "  fewer frames than records), the record, its frame and time, and the linked fix.\n"
    "  --frames F  frame count of the movie (default: duration / frame period)\n"
    "  --off CH    switch channel CH (0..9) off, as the panel's toggles and the\n"
    "              parking-impact setting (channel 5) do\n"
    "  --json      a JSON array with one object per file\n"
    "The file name decides the marker switch (off for the parking triggers P and T).\n"
    "exit status: 0 listed, 1 a file could not be read, 2 usage\n";

// Display label for each marker type, indexed by EventEntry::type; it has kMarkerTypeCount
// entries.
const char* const kLabels[kMarkerTypeCount] = {"G", "G", "G", "G", "G", "M", "*",
                                               "P", "#", "O", "R", "!", "^", "v"};

struct Options {
    bool json = false;
    // -1 means --frames was not given, so Read derives the count from the probed duration.
    int64_t frames = -1;
    // Channel switches handed to BuildEventList; each --off clears one channel.
    EventChannelFlags flags;
    std::vector<std::string> files;
};

// Everything known about one file: the loaded sensor track, the frame mapping inputs and the event
// list built from them, plus the reason when loading failed.
struct FileEvents {
    std::string path;
    std::string error;
    bool markerSwitch = true;
    int64_t frames = 0;
    float periodMs = 0.0f;
    // True when the sensor positions step by record rather than by frame; printed as the walk
    // mode.
    bool bySample = false;
    SensorTrack track;
    EventList events;
};

// Fills f from the movie probe and the sensor track; returns false with f->error set when the
// track cannot be loaded. The marker switch comes from the file name alone.
bool Read(const Options& o, const std::string& path, FileEvents* f) {
    f->path = path;
    f->markerSwitch = MarkerSwitchForName(std::filesystem::path(path).filename().string());
    const MovieProbeResult probe = ProbeMovie(path);
    // Without a probed frame period it uses 1000/29.1 ms, about 34.36 ms per frame.
    f->periodMs = probe.framePeriodMs > 0.0f ? probe.framePeriodMs : 1000.0f / 29.1f;
    f->frames = o.frames;
    if (f->frames < 0) {
        // For example, 60 s at the fallback period gives 60000 / 34.364, truncated to 1746 frames.
        // A count of zero or above kMaxFrameMapFrames becomes 0, which leaves the frame map
        // unbuilt.
        const double n = std::trunc(static_cast<double>(probe.durationSec) * 1000.0 /
                                    static_cast<double>(f->periodMs));
        f->frames = n > 0.0 && n <= kMaxFrameMapFrames ? static_cast<int64_t>(n) : 0;
    }
    // Load may fail without a message, so a generic one is supplied to keep the caller's error
    // line from being empty.
    if (!f->track.Load(path, &f->error)) {
        if (f->error.empty()) {
            f->error = "cannot read the file";
        }
        return false;
    }
    // Without a frame count the records are walked one by one.
    if (f->frames > 0 && f->frames <= kMaxFrameMapFrames) {
        // The frame map must exist before SensorPositions and BuildEventList below run, because
        // they decide between frame and record positions from it.
        f->track.BuildFrameMap(static_cast<int32_t>(f->frames), f->periodMs);
    }
    f->bySample = SensorPositions(f->track).bySample();
    f->events = BuildEventList(f->track, o.flags, f->markerSwitch);
    return true;
}

// Returns the GPS fix linked to the event's record, or null when the track has none; both printers
// skip the position in that case.
const GpsSample* Fix(const FileEvents& f, const EventEntry& e) {
    const AccelSample& a = f.track.accel()[static_cast<std::size_t>(e.sample)];
    const GpsSample* g = f.track.LinkedGps(a);
    return g;
}

void PrintText(const FileEvents& f) {
    std::printf("%s\n", EscapeForText(f.path).c_str());
    std::printf("  %zu records, %lld frames, walked by %s, marker switch %s, %zu events\n",
                f.track.accel().size(), static_cast<long long>(f.frames),
                f.bySample ? "record" : "frame", f.markerSwitch ? "on" : "off", f.events.size());
    for (const EventEntry& e : f.events) {
        // e.sample indexes the track's accel records, and the record's own index gives its time at
        // 0.1 s per record, e.g. record 250 prints 25.0 s.
        const AccelSample& a = f.track.accel()[static_cast<std::size_t>(e.sample)];
        std::printf("  type %2d %s  channel %d  position %6d  record %6d  frame %6d  %8.1f s",
                    e.type, kLabels[e.type], e.channel, e.position, a.index, e.frame,
                    a.index * 0.1);
        // "fix" or "no fix" depends on IsUsableFix, but the coordinates are printed either way.
        if (const GpsSample* g = Fix(f, e)) {
            std::printf("  %s %s %s", IsUsableFix(*g) ? "fix" : "no fix",
                        FixedText(g->lat, 0, 6).c_str(), FixedText(g->lng, 0, 6).c_str());
        }
        std::printf("\n");
    }
}

// Same fields as PrintText in one JSON object per file. lat and lng are present only when a linked
// fix exists, with valid saying whether it is usable.
void WriteJson(JsonWriter& w, const FileEvents& f) {
    w.BeginObject();
    w.Key("file").String(f.path);
    w.Key("records").UInt(f.track.accel().size());
    w.Key("frames").Int(f.frames);
    w.Key("walk").String(f.bySample ? "record" : "frame");
    w.Key("marker_switch").Bool(f.markerSwitch);
    w.Key("events").BeginArray();
    for (const EventEntry& e : f.events) {
        const AccelSample& a = f.track.accel()[static_cast<std::size_t>(e.sample)];
        w.BeginObject();
        w.Key("type").Int(e.type);
        w.Key("label").String(kLabels[e.type]);
        w.Key("channel").Int(e.channel);
        w.Key("position").Int(e.position);
        w.Key("record").Int(a.index);
        w.Key("frame").Int(e.frame);
        w.Key("time_s").Number(a.index * 0.1);
        if (const GpsSample* g = Fix(f, e)) {
            w.Key("valid").Bool(IsUsableFix(*g));
            w.Key("lat").Number(g->lat);
            w.Key("lng").Number(g->lng);
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

// Returns 0 after --help, 2 on a usage error, and -1 when the command should go on. The --frames
// value is limited to 0..kMaxFrameMapFrames, and --off to a channel below kEventChannelCount.
int ParseArgs(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--json") {
            o->json = true;
        } else if ((a == "--frames" || a == "--off") && i + 1 < argc) {
            char* end = nullptr;
            // *end != '\0' rejects trailing text such as "5x"; an empty value parses as 0 with end
            // at the terminator, so it is accepted.
            const long long v = std::strtoll(argv[++i], &end, 10);
            const bool frames = a == "--frames";
            if (*end != '\0' || v < 0 || (frames && v > kMaxFrameMapFrames) ||
                (!frames && v >= kEventChannelCount)) {
                std::fprintf(stderr, "brivona-tool events: bad value for %s\n%s", a.c_str(),
                             kUsage);
                return 2;
            }
            if (frames) {
                o->frames = v;
            } else {
                o->flags.Set(static_cast<int>(v), false);
            }
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "brivona-tool events: unknown option '%s'\n%s",
                         EscapeForText(a).c_str(), kUsage);
            return 2;
        } else {
            o->files.push_back(a);
        }
    }
    if (o->files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return -1;
}

} // namespace

// Lists each file in turn. A file that fails to read reports on stderr and sets exit status 1, but
// does not stop the rest or break the JSON array, which gets only the files that were read.
int cmd_events(int argc, char** argv) {
    Options o;
    if (const int status = ParseArgs(argc, argv, &o); status >= 0) {
        return status;
    }
    int status = 0;
    JsonWriter w(2);
    if (o.json) {
        w.BeginArray();
    }
    for (const std::string& path : o.files) {
        FileEvents f;
        if (!Read(o, path, &f)) {
            std::fprintf(stderr, "brivona-tool events: %s: %s\n", EscapeForText(path).c_str(),
                         EscapeForText(f.error).c_str());
            status = 1;
            continue;
        }
        if (o.json) {
            WriteJson(w, f);
        } else {
            PrintText(f);
        }
    }
    if (o.json) {
        w.EndArray();
        // The whole JSON array is built in memory and printed once, after the last file.
        std::printf("%s\n", w.str().c_str());
    }
    return status;
}
