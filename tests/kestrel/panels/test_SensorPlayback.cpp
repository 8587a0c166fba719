// The sensor displays in the playing viewer: a generated recording with
// events opens, the graph shows its markers, the cursor and the panel follow
// the video, and clicks on the graph jump between the events. The window is
// saved to BRIVONA_BUILD_DIR/artifacts/kestrel.
#include "playback/PlaybackTestKit.h"

#include "panels/CGSensorDlg.h"
#include "panels/CInfoDlg.h"
#include "playback/PlaybackModel.h"
#include "support/MainWindowParts.h"

using kestreltest::Graph;
using kestreltest::InfoPanel;
using kestreltest::ShownCamera;

using namespace playbacktest;

namespace {

class SensorPlayback : public PlaybackTest {
protected:
    std::string Movie(const std::string& name, synth::Camera camera) {
        synth::RecordingOptions o;
        o.camera = camera;
        o.width = 128;
        o.height = camera == synth::Camera::Main ? 128 : 72;
        // The rear recording runs longer, so the graph's timelines differ.
        o.durationSec = camera == synth::Camera::Main ? 6.0 : 9.0;
        o.audio = false;
        o.start = synth::DateTime{2026, 5, 4, 10, 0, 0};
        if (camera == synth::Camera::Main) {
            o.sensor.events = {{1.0, 0.3, 'Y', 1.5, 0, -1, -1},
                               {2.5, 0.3, 'X', -0.8, 0, -1, -1},
                               {4.0, 0.2, 0, 0.0, 5, -1, 'R'}};
        }
        const std::string path = (dir_ / name).string();
        std::string error;
        EXPECT_TRUE(synth::WriteRecording(path, o, &error)) << error;
        return path;
    }
};

} // namespace

TEST_F(SensorPlayback, GraphAndPanelFollowTheVideoAndClicksJump) {
    FolderList& list = MakeList({});
    list.SetRows({Recording(Movie("001_100000G_M.MP4", synth::Camera::Main),
                            Movie("001_100000G_R.MP4", synth::Camera::Rear))});
    CKestrelDlg& dlg = Start(&list);
    ASSERT_TRUE(OpenRow(0));
    const PlaybackModel& sd = dlg.playbackModel();
    CGSensorDlg& graph = *Graph(dlg);
    CInfoDlg& info = *InfoPanel(dlg);

    // The commit hands the track over: three events, their markers drawn.
    ASSERT_TRUE(graph.loaded());
    ASSERT_EQ(sd.events().size(), 3u);
    EXPECT_EQ(sd.events()[0].type, 0);
    EXPECT_EQ(sd.events()[1].type, 2);
    EXPECT_EQ(sd.events()[2].type, 5);
    graph.StaticImage();
    EXPECT_EQ(graph.markerPoints()[0].size(), 1u);
    EXPECT_EQ(graph.markerPoints()[3].size(), 1u);
    EXPECT_EQ(info.DateText(), QStringLiteral("2026/05/04 10:00:00"));

    // Playing moves the cursor and the panel with the frames.
    Command(CmdPlayPause);
    ASSERT_TRUE(WaitFor([&] { return graph.currentFrame() >= 20; }));
    EXPECT_EQ(info.frame(), graph.currentFrame());
    EXPECT_GT(graph.CursorColumn(), graph.leftMargin());
    Command(CmdPlayPause);

    // A right click jumps to the next event after the cursor, wherever
    // playback stopped; the cursor stands on that event's marker line.
    const int64_t at = graph.currentFrame();
    const playcore::EventEntry* next = nullptr;
    for (const playcore::EventEntry& e : sd.events()) {
        if (e.jumpFrame > at && next == nullptr) {
            next = &e;
        }
    }
    const playcore::EventEntry& target = next != nullptr ? *next : sd.events().front();
    QTest::mouseClick(&graph, Qt::RightButton, {}, QPoint(300, 40));
    ASSERT_TRUE(WaitFor([&] { return graph.currentFrame() == target.jumpFrame; }))
        << graph.currentFrame() << " vs " << target.jumpFrame;
    bool onMarker = false;
    for (const GraphMarkerPoint& m : graph.markerPoints()[static_cast<size_t>(target.channel)]) {
        onMarker = onMarker || (m.x == graph.CursorColumn() && m.type == target.type);
    }
    EXPECT_TRUE(onMarker) << graph.CursorColumn();
    RunFor(300);
    kestreltest::SaveArtifact(dlg.Screenshot(), QStringLiteral("sensor_playback_event_jump"));

    // From the start: a right click reaches the first event, a left click
    // from there wraps round to the last one, and on back to the middle one.
    Command(CmdStop);
    ASSERT_TRUE(WaitFor([&] { return graph.currentFrame() == 0; }));
    QTest::mouseClick(&graph, Qt::RightButton, {}, QPoint(300, 40));
    ASSERT_TRUE(WaitFor([&] { return graph.currentFrame() == sd.events().front().jumpFrame; }));
    QTest::mouseClick(&graph, Qt::LeftButton, {}, QPoint(300, 40));
    ASSERT_TRUE(WaitFor([&] { return graph.currentFrame() == sd.events().back().jumpFrame; }));
    EXPECT_EQ(info.frame(), graph.currentFrame());
    EXPECT_EQ(info.values().status, 'R'); // the last event's record carries 'R'
    QTest::mouseClick(&graph, Qt::LeftButton, {}, QPoint(300, 40));
    ASSERT_TRUE(WaitFor([&] { return graph.currentFrame() == sd.events()[1].jumpFrame; }));

    // The rear camera shown: the graph spreads the main recording's records
    // over the rear recording's longer timeline.
    Command(CmdCameraSwitch);
    ASSERT_TRUE(WaitFor([&] { return ShownCamera(dlg) == 1; }));
    EXPECT_EQ(graph.camera(), 1);
    EXPECT_NEAR(graph.timeFactor(), 1.5, 0.01);
    // Back again, once the first switch has stopped waiting for its picture
    // (until then the command is refused).
    ASSERT_TRUE(WaitFor([&] {
        if (ShownCamera(dlg) != 0) {
            Command(CmdCameraSwitch);
        }
        return ShownCamera(dlg) == 0;
    }));
    EXPECT_DOUBLE_EQ(graph.timeFactor(), 1.0);
}
