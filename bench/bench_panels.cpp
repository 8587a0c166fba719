// Sensor display figures: one position update of the graph and the panel
// (cursor columns and panel text painted at once), and the full redraw of
// the graph after a curve toggle (static image and event list), for tracks
// of one minute, thirty minutes and the longest a joined file may hold
// (65 535 records). Run it under a display (xvfb-run) or with
// QT_QPA_PLATFORM=offscreen.
#include "TestSupport.h"

#include "panels/CGSensorDlg.h"
#include "panels/CInfoDlg.h"
#include "panels/SensorDisplays.h"
#include "playback/PlaybackModel.h"
#include "shell/KestrelLayouter.h"
#include "shell/ModelViews.h"
#include "skin/UiResources.h"

#include <playcore/SensorTrack.h>

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <synth/Synth.h>

namespace {

constexpr float kPeriodMs = 1000.0f / 29.1f;

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_panels";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

std::string Box(const char* type, const std::string& payload) {
    const uint32_t size = static_cast<uint32_t>(8 + payload.size());
    std::string b;
    for (int shift = 24; shift >= 0; shift -= 8) {
        b += static_cast<char>((size >> shift) & 0xFF);
    }
    return b + type + payload;
}

// A file laid out like a recording (ftyp, mdat, the camera's sensor box)
// with `records` records and events spread over it, loaded and mapped onto
// the frames of a movie of the same length.
struct Track {
    testsupport::TempDir dir;
    playcore::SensorTrack track;
    int frames = 0;

    explicit Track(int records) {
        synth::RecordingOptions o;
        o.sensor.recordCount = records;
        for (int minute = 0; minute * 600 < records; ++minute) {
            const double t = minute * 60.0;
            o.sensor.events.push_back({t + 10, 0.3, 'Z', 1.5, 0, -1, -1});
            o.sensor.events.push_back({t + 20, 0.3, 'X', -0.8, 5, -1, -1});
            o.sensor.events.push_back({t + 30, 0.2, 0, 0.0, 7, 0xA9, -1});
        }
        const std::string path = (dir / "track.MP4").string();
        std::ofstream(path, std::ios::binary)
            << Box("ftyp", "isom") + Box("mdat", std::string(64, '\0')) + synth::MakeGps0Box(o);
        frames = static_cast<int>(records * 100.0f / kPeriodMs);
        if (!track.Load(path) || !track.BuildFrameMap(frames, kPeriodMs)) {
            throw std::runtime_error("track");
        }
    }
};

Track& TrackOf(int records) {
    static std::map<int, std::unique_ptr<Track>> tracks;
    auto& t = tracks[records];
    if (!t) {
        t = std::make_unique<Track>(records);
    }
    return *t;
}

// The main window's small layout: the panel beside the video, the graph under it.
struct Windows {
    kestrel::UiResources ui;
    kestrel::PlaybackModel model;
    kestrel::WindowState window;
    QWidget main;
    kestrel::CGSensorDlg* graph;
    kestrel::CInfoDlg* info;
    std::unique_ptr<kestrel::SensorDisplays> displays;

    explicit Windows(Track& t) {
        ui.InitWith(96.0, 96.0, 0, ".");
        main.resize(1120, 700);
        graph = new kestrel::CGSensorDlg(&main, ui, nullptr);
        graph->setGeometry(7, 567, 732, 93);
        info = new kestrel::CInfoDlg(&main, ui, nullptr, &main);
        info->setGeometry(7, 447, 592, 120);
        main.show();
        QApplication::processEvents();
        displays = std::make_unique<kestrel::SensorDisplays>(*graph, *info, model, window);
        kestrel::ConnectSensorDisplays(model, *displays);
        kestrel::PlaybackCommit c;
        c.track = &t.track;
        playcore::RecordingDescriptor& rec = c.recording.emplace();
        rec.mainName = "001_093000G_M.MP4";
        rec.startTime.year = 2024;
        rec.startTime.month = 5;
        rec.startTime.day = 17;
        rec.resolutionCode = 5;
        c.mainFrames = t.frames;
        c.framePeriodMs = kPeriodMs;
        model.SetFrameCount(t.frames);
        model.Commit(c);
        graph->StaticImage();
        QApplication::processEvents();
    }
};

void BM_PositionUpdate(benchmark::State& state) {
    App();
    Track& t = TrackOf(static_cast<int>(state.range(0)));
    Windows w(t);
    int64_t frame = 0;
    for (auto _ : state) {
        frame = (frame + 3) % t.frames;
        kestrel::PlaybackPosition p;
        p.frame = frame;
        p.frameCount = t.frames;
        p.accel = t.track.SampleForFrame(static_cast<int32_t>(frame));
        p.gps = p.accel != nullptr ? t.track.LinkedGps(*p.accel) : nullptr;
        w.displays->ShowPosition(p);
    }
    state.counters["frames"] = t.frames;
}

void BM_ToggleRedraw(benchmark::State& state) {
    App();
    Track& t = TrackOf(static_cast<int>(state.range(0)));
    Windows w(t);
    state.counters["events"] = static_cast<double>(w.model.events().size());
    bool on = true;
    for (auto _ : state) {
        on = !on;
        w.model.SetChannelDrawn(0, on); // flags, event list
        w.graph->repaint();             // the static image painted again, shown
    }
}

} // namespace

BENCHMARK(BM_PositionUpdate)->Arg(600)->Arg(18000)->Arg(65535)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToggleRedraw)->Arg(600)->Arg(18000)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
