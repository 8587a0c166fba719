// The sensor displays as views of the playback model: the commit step
// (track, step values, marker switch, camera, panel date and icon), the
// position update (panel values from the frame's sample, parking and
// missing samples, the cursor), the model's event list and its jumps, the
// toggles and the parking-impact setting; and the displays in the real main
// window.
#include "KestrelTestApp.h"
#include "SensorFixture.h"

#include "panels/CGSensorDlg.h"
#include "panels/CInfoDlg.h"
#include "panels/CInfoStrip.h"
#include "panels/CInfoToggle.h"
#include "panels/SensorDisplays.h"
#include "panels/SensorGraphPainter.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackModel.h"
#include "playback/PlaybackRules.h"
#include "shell/AppMessage.h"
#include "shell/CKestrelDlg.h"
#include "shell/CPanelHost.h"
#include "shell/ModelViews.h"
#include "shell/StartupPrompts.h"
#include "skin/UiResources.h"
#include "support/MainWindowParts.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

using kestreltest::FindParts;
using kestreltest::WindowParts;

using namespace kestrel;

namespace {

class Displays : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        ui_.InitWith(96.0, 96.0, 0, ".");
        graph_ = std::make_unique<CGSensorDlg>(nullptr, ui_, nullptr);
        graph_->resize(732, 93);
        info_ = std::make_unique<CInfoDlg>(nullptr, ui_, nullptr, nullptr);
        info_->resize(592, 120);
        displays_ = std::make_unique<SensorDisplays>(*graph_, *info_, model_, window_);
        ConnectSensorDisplays(model_, *displays_);
    }
    // The commit step of a recording named `name` over `track`.
    void Commit(playcore::SensorTrack* track, const std::string& name) {
        PlaybackCommit c;
        c.track = track;
        c.committed = true;
        c.sensor.hasGps = true;
        c.sensor.stepValues = {0.3, std::nullopt, 0.4};
        playcore::RecordingDescriptor& rec = c.recording.emplace();
        rec.mainName = name;
        rec.startTime.year = 2024;
        rec.startTime.month = 5;
        rec.startTime.day = 17;
        rec.startTime.hour = 9;
        rec.startTime.minute = 30;
        rec.resolutionCode = 5;
        c.mainFrames = static_cast<int64_t>(track->frameMap().size());
        c.framePeriodMs = paneltest::kPeriodMs;
        model_.SetFrameCount(c.mainFrames);
        model_.Commit(c);
    }
    std::set<int> Types() const {
        std::set<int> t;
        for (const playcore::EventEntry& e : model_.events()) {
            t.insert(e.type);
        }
        return t;
    }

    testsupport::TempDir dir_;
    UiResources ui_;
    PlaybackModel model_;
    WindowState window_;
    std::unique_ptr<CGSensorDlg> graph_;
    std::unique_ptr<CInfoDlg> info_;
    std::unique_ptr<SensorDisplays> displays_;
};

class NoPrompts : public StartupPrompts {
public:
    int SelectProduct(QWidget*, const UiResources&) override { return 1; }
    int ShowMessage(QWidget*, const UiResources&, const QString&, const QString&, int) override {
        return 1;
    }
};

} // namespace

TEST_F(Displays, CommitHandsTheRecordingToGraphPanelAndEventList) {
    auto track = paneltest::LoadEventTrack(dir_);
    Commit(track.get(), "001_093000G_M.MP4");
    EXPECT_TRUE(graph_->loaded());
    EXPECT_DOUBLE_EQ(graph_->stepValues()[0], 0.3);
    EXPECT_DOUBLE_EQ(graph_->stepValues()[1], 0.2); // no value: kept
    EXPECT_DOUBLE_EQ(graph_->stepValues()[2], 0.4);
    EXPECT_EQ(graph_->currentFrame(), 0);
    model_.SelectCamera(1, 100, 250); // the rear recording is longer
    EXPECT_DOUBLE_EQ(graph_->timeFactor(), 2.5);
    model_.SelectCamera(0, 100, 250);
    EXPECT_DOUBLE_EQ(graph_->timeFactor(), 1.0);
    EXPECT_EQ(Types(), (std::set<int>{0, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_TRUE(
        std::is_sorted(model_.events().begin(), model_.events().end(),
                       [](const auto& a, const auto& b) { return a.position < b.position; }));

    // The event jump with the wrap-around the main window does.
    const auto& list = model_.events();
    const auto jump = [this](bool previous, int64_t target) {
        return EventJumpFrame(model_.events(), model_.channelFlags(), previous, target);
    };
    EXPECT_EQ(jump(false, list[0].jumpFrame), list[1].jumpFrame);
    EXPECT_EQ(jump(true, list[0].jumpFrame), std::nullopt);
    EXPECT_EQ(jump(true, graph_->frameCount() + 1), list.back().jumpFrame);
    const std::optional<int64_t> frame = jump(false, -1);
    ASSERT_EQ(frame, list.front().jumpFrame);
    // The jump shows the event's own record.
    EXPECT_EQ(track->SampleForFrame(static_cast<int32_t>(*frame)),
              &track->accel()[static_cast<std::size_t>(list.front().sample)]);

    // A parking recording (P): only flag 5 and the channels the switch does
    // not silence are left.
    // Committed while the rear camera is shown: the graph takes the camera
    // from the main window's state.
    auto parked = paneltest::LoadEventTrack(dir_);
    window_.shownCamera = 1;
    Commit(parked.get(), "001_093000P_M.MP4");
    EXPECT_EQ(Types(), (std::set<int>{5, 6, 8, 11, 12, 13}));
    EXPECT_EQ(graph_->camera(), 1);

    // Released by the next open: nothing graphed, no events.
    int changes = 0;
    QObject::connect(&model_, &PlaybackModel::eventsChanged, [&changes] { ++changes; });
    model_.ReleaseTrack();
    EXPECT_FALSE(graph_->loaded());
    EXPECT_TRUE(model_.events().empty());
    EXPECT_EQ(changes, 1);
}

TEST_F(Displays, TogglesAndParkingImpactRebuildTheEvents) {
    auto track = paneltest::LoadEventTrack(dir_);
    Commit(track.get(), "001_093000G_M.MP4");
    int changes = 0;
    QObject::connect(&model_, &PlaybackModel::eventsChanged, [&changes] { ++changes; });

    model_.SetChannelDrawn(playcore::kParkingImpactChannel, false);
    EXPECT_EQ(Types().count(7), 0u);
    EXPECT_FALSE(graph_->channelFlags().drawn(5));
    model_.SetChannelDrawn(playcore::kParkingImpactChannel, true);
    EXPECT_EQ(Types().count(7), 1u);

    // The up-down curve off: its axis event (Z) goes, the panel's toggle
    // follows; twice restores it.
    const std::size_t all = model_.events().size();
    model_.SetChannelDrawn(2, false);
    EXPECT_EQ(Types().count(3), 0u);
    EXPECT_FALSE(info_->toggle(2));
    EXPECT_FALSE(graph_->channelFlags().drawn(2));
    model_.SetChannelDrawn(2, true);
    EXPECT_EQ(model_.events().size(), all);
    EXPECT_TRUE(graph_->channelFlags().drawn(2));
    EXPECT_EQ(changes, 4);
    model_.SetChannelDrawn(2, true);   // no change: nothing rebuilt
    model_.SetChannelDrawn(10, false); // no such channel
    EXPECT_EQ(changes, 4);
}

// An axis event is marked in the colour of the band that draws its axis's
// values and goes with that band's toggle: front-back (Y) green in band 0,
// left-right (X) red in band 1, up-down (Z) light blue in band 2.
TEST_F(Displays, AxisMarkersTakeTheirBandsColourAndToggle) {
    graph_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(graph_.get()));
    const std::pair<char, int> axes[] = {{'Y', 0}, {'X', 1}, {'Z', 2}};
    for (const auto& [axis, band] : axes) {
        SCOPED_TRACE(axis);
        synth::RecordingOptions o;
        o.width = 64;
        o.height = 64;
        o.durationSec = 2.0;
        o.audio = false;
        o.sensor.events = {{1.0, 0.3, axis, 0.0, 0, -1, -1}};
        const std::string path = (dir_ / (std::string("001_09300") + axis + "G_M.MP4")).string();
        std::string error;
        ASSERT_TRUE(synth::WriteRecording(path, o, &error)) << error;
        playcore::SensorTrack track;
        ASSERT_TRUE(track.Load(path));
        ASSERT_TRUE(track.BuildFrameMap(synth::FrameCount(o), paneltest::kPeriodMs));
        Commit(&track, "001_093000G_M.MP4");
        const QImage shown = graph_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(graph_->markerPoints()[static_cast<size_t>(band)].size(), 1u);
        const int x = graph_->markerPoints()[static_cast<size_t>(band)].front().x;
        const int y = 46; // below the bands, above the foot's labels
        // Another band's toggle leaves the marker; its own band's takes it away.
        model_.SetChannelDrawn((band + 1) % 3, false);
        EXPECT_EQ(graph_->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(x, y),
                  shown.pixel(x, y));
        model_.SetChannelDrawn((band + 1) % 3, true);
        model_.SetChannelDrawn(band, false);
        const QImage hidden = graph_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        model_.SetChannelDrawn(band, true);
        const QColor pen = SensorGraphPainter::BarColor(band);
        EXPECT_EQ(shown.pixel(x, y), hidden.pixel(x, y) | pen.rgb()) << "marker at " << x;
        EXPECT_NE(shown.pixel(x, y), hidden.pixel(x, y));
        kestreltest::SaveArtifact(shown, QStringLiteral("sensor_graph_axis_") + QChar(axis));
    }
}

TEST_F(Displays, PositionUpdateFeedsPanelAndCursor) {
    auto track = paneltest::LoadEventTrack(dir_);
    Commit(track.get(), "001_093000G_M.MP4");
    const int frames = static_cast<int>(track->frameMap().size());
    const int f = 140; // past the 'R' status record (3.5 s)
    const playcore::AccelSample* a = track->SampleForFrame(f);
    ASSERT_NE(a, nullptr);
    const playcore::GpsSample* g = track->LinkedGps(*a);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->valid, 1);

    PlaybackPosition pos;
    pos.frame = f;
    pos.frameCount = frames;
    pos.accel = a;
    pos.gps = g;
    displays_->ShowPosition(pos);
    EXPECT_EQ(info_->values().g, a->v);
    EXPECT_EQ(info_->values().status, a->status);
    EXPECT_TRUE(info_->values().gpsValid);
    EXPECT_DOUBLE_EQ(info_->values().speed, g->speed);
    EXPECT_EQ(info_->frame(), f);
    EXPECT_EQ(graph_->currentFrame(), f);
    EXPECT_EQ(info_->DateText(), QStringLiteral("2024/05/17 09:30:04")); // 140 × 34.36 ms

    // At 3.5 s the record's status letter is 'R': the panel shows the
    // alternate status icon; the graph's cursor stands at the frame.
    const int r = 104;
    PlaybackPosition atR;
    atR.frame = r;
    atR.frameCount = frames;
    atR.accel = track->SampleForFrame(r);
    ASSERT_NE(atR.accel, nullptr);
    ASSERT_EQ(atR.accel->status, 'R');
    atR.gps = track->LinkedGps(*atR.accel);
    displays_->ShowPosition(atR);
    const QImage panel = info_->Render();
    const QImage graph = graph_->Render();
    QImage both(732, 120 + 93, QImage::Format_RGB32);
    both.fill(Qt::black);
    {
        QPainter p(&both);
        p.drawImage(0, 0, panel);
        p.drawImage(0, 120, graph);
    }
    kestreltest::SaveArtifact(both, QStringLiteral("sensor_displays_generated_recording"));
    bool red = false;
    for (int y = 72; y < 90; ++y) {
        for (int x = 470; x < 530; ++x) {
            red = red || panel.pixel(x, y) == qRgb(170, 30, 30);
        }
    }
    EXPECT_TRUE(red);
    const int cursor = graph_->CursorColumn();
    EXPECT_EQ(cursor, 50 + r * 682 / frames);
    EXPECT_EQ(graph.pixel(cursor, 80), qRgb(255, 255, 255));

    pos.parking = true; // a parking recording shows no speed
    displays_->ShowPosition(pos);
    EXPECT_DOUBLE_EQ(info_->values().speed, -1.0);
    EXPECT_TRUE(info_->SpeedText().isEmpty());

    pos.accel = nullptr; // outside the map, or no track
    pos.gps = nullptr;
    displays_->ShowPosition(pos);
    EXPECT_EQ(info_->values().g, (std::array<double, 3>{-5.0, -5.0, -5.0}));
    EXPECT_FALSE(info_->values().gpsValid);
    EXPECT_EQ(info_->AccelText(1), QStringLiteral("-0.00G"));

    displays_->SetSpeedCode(-4);
    EXPECT_EQ(info_->caption().toStdString(), "再生速度x0.25");
    displays_->SetSpeedCode(3);
    EXPECT_TRUE(info_->caption().isEmpty());
}

// A record marked valid whose position is off the globe is no fix: the
// panel shows the placeholder rather than the damaged record's speed.
TEST_F(Displays, FixOffTheGlobeShowsNoSpeed) {
    auto track = paneltest::LoadEventTrack(dir_);
    Commit(track.get(), "001_093000G_M.MP4");
    const playcore::AccelSample* a = track->SampleForFrame(140);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(track->LinkedGps(*a), nullptr);
    playcore::GpsSample g = *track->LinkedGps(*a);
    g.lng = 1e306;
    g.speed = 1e306;
    PlaybackPosition pos;
    pos.frame = 140;
    pos.frameCount = static_cast<int>(track->frameMap().size());
    pos.accel = a;
    pos.gps = &g;
    displays_->ShowPosition(pos);
    EXPECT_FALSE(info_->values().gpsValid);
    EXPECT_TRUE(info_->SpeedText().isEmpty()) << info_->SpeedText().toStdString();
}

TEST(DisplaysInTheMainWindow, TogglePostedToTheWindowReachesTheGraph) {
    kestreltest::App();
    testsupport::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    NoPrompts prompts;
    {
        CKestrelDlg dlg(prompts);
        dlg.show();
        ASSERT_TRUE(dlg.Initialise());
        QCoreApplication::processEvents();
        const WindowParts c = FindParts(dlg);
        ASSERT_NE(dlg.sensorDisplays(), nullptr);
        EXPECT_EQ(c.graph->content(), c.graphDlg);
        EXPECT_EQ(c.info->content(), c.infoDlg);
        EXPECT_EQ(c.graphDlg->geometry(), QRect(QPoint(0, 0), c.graph->size()));

        // A click on the left-right toggle reaches the graph through the
        // main window's message.
        QTest::mouseClick(c.infoDlg->toggleButton(1), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
        const PlaybackModel& model = dlg.playbackModel();
        EXPECT_FALSE(model.channelFlags().drawn(1));
        EXPECT_FALSE(c.graphDlg->channelFlags().drawn(1));
        // The panel has three curves: a toggle message for another is ignored.
        PostAppMessage(&dlg, UM_INFO_TOGGLE, 7, 0);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(model.channelFlags().drawn(7));
        // The settings' parking-impact switch.
        PostAppMessage(&dlg, UM_SETTING_CHANGED, 0, 0);
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(c.graphDlg->channelFlags().drawn(playcore::kParkingImpactChannel));

        // The layouts: medium uses the large panel, large the status strip.
        dlg.OnCommand(CmdLayout);
        EXPECT_EQ(c.infoDlg->layout(), Layout::Medium);
        dlg.OnCommand(CmdLayout);
        EXPECT_EQ(c.infoDlg->layout(), Layout::Large);
        ASSERT_NE(c.infoDlg->strip(), nullptr);
        EXPECT_TRUE(c.infoDlg->strip()->isVisible());
        kestreltest::SaveArtifact(dlg.Screenshot(), QStringLiteral("sensor_displays_large_layout"));
        dlg.OnCommand(CmdLayout);
        EXPECT_EQ(c.infoDlg->layout(), Layout::Small);
        EXPECT_FALSE(c.infoDlg->strip()->isVisible());
        kestreltest::SaveArtifact(dlg.Screenshot(), QStringLiteral("sensor_displays_small_layout"));
    }
    std::filesystem::current_path(previous);
}
