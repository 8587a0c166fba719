// The acceleration graph as drawn for a generated recording with events of
// every type: bars where a value changes (OR-ed over the strip), marker
// lines and labels, the type-8 block, the cursor, the time factor, the
// per-sample walk, degenerate tracks and sizes, and the clicks it posts.
// The pictures go to BRIVONA_BUILD_DIR/artifacts/kestrel.
#include "KestrelTestApp.h"
#include "SensorFixture.h"

#include "panels/CGSensorDlg.h"
#include "panels/GraphGeometry.h"
#include "shell/AppMessage.h"
#include "skin/SensorArt.h"
#include "skin/UiResources.h"

#include <playcore/EventList.h>

#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <set>

using namespace kestrel;

namespace {

class MessageSink : public QObject {
public:
    std::vector<int> ids;
    bool event(QEvent* e) override {
        if (const AppMessage* m = AsAppMessage(e)) {
            ids.push_back(m->id());
            return true;
        }
        return QObject::event(e);
    }
};

QRgb Or(QRgb a, QColor b) {
    return qRgb(qRed(a) | b.red(), qGreen(a) | b.green(), qBlue(a) | b.blue());
}

class SensorGraph : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        ui_.InitWith(96.0, 96.0, 0, ".");
        graph_ = std::make_unique<CGSensorDlg>(nullptr, ui_, &sink_);
        graph_->resize(732, 93);
    }
    // The strip pixel under (x, y) of the graph (tiled from the right).
    QRgb Strip(int x, int y) const {
        const QImage& strip = graph_->painter().strip();
        if (y >= strip.height()) {
            return SensorArt::GraphBase().rgb();
        }
        const int tile = 75; // 732 - 656 rounded down to a multiple of 5
        return x < strip.width() ? strip.pixel(x, y) : strip.pixel(x - tile, y);
    }

    // The classification the sensor displays would hand the graph with the
    // track (a recording that is not a parking one, the graph's flags).
    const playcore::ClassifiedTrack* Classify(const playcore::SensorTrack* track) {
        classified_.emplace_back(*track, true);
        classified_.back().UseUpFlags(graph_->channelFlags());
        return &classified_.back();
    }

    testsupport::TempDir dir_;
    UiResources ui_;
    MessageSink sink_;
    std::unique_ptr<CGSensorDlg> graph_;
    std::deque<playcore::ClassifiedTrack> classified_;
};

} // namespace

TEST_F(SensorGraph, BarsMarkersBlocksAndCursorOfEveryEventType) {
    auto track = paneltest::LoadEventTrack(dir_);
    graph_->SetTrack(track.get(), Classify(track.get()));
    const int frames = static_cast<int>(track->frameMap().size());
    graph_->SetPosition(frames / 2, frames);
    graph_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(graph_.get()));
    const QImage image = graph_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    kestreltest::SaveArtifact(image, QStringLiteral("sensor_graph_events"));
    ASSERT_EQ(image.size(), QSize(732, 93));
    EXPECT_EQ(image, graph_->Render()); // the window shows what the graph renders

    const double ppp = PixelsPerPosition(682, frames, 1.0);
    const GraphBands bands = BandsForStrip(70);

    // Markers: one per run start, of every type but 1 and 4 (no classifier
    // gives those), in their pens at a row no label reaches.
    std::set<int> types;
    std::set<int> markerColumns;
    std::vector<QRect> labels; // where a label may cover a band
    for (const auto& channel : graph_->markerPoints()) {
        for (const GraphMarkerPoint& m : channel) {
            types.insert(m.type);
            markerColumns.insert(m.x);
            const int row = playcore::MarkerRow(m.type);
            labels.emplace_back(m.x + 1, row > 0 ? LabelRowY(row, 1.0) : 93 - 5 - 20, 12, 20);
        }
    }
    auto underLabel = [&labels](int x, std::initializer_list<int> ys) {
        for (const QRect& r : labels) {
            for (int y : ys) {
                if (r.contains(x, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_EQ(types, (std::set<int>{0, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    for (const auto& channel : graph_->markerPoints()) {
        for (const GraphMarkerPoint& m : channel) {
            EXPECT_EQ(image.pixel(m.x, 46),
                      Or(Strip(m.x, 46), SensorGraphPainter::MarkerColor(m.type)))
                << "type " << m.type << " at " << m.x;
        }
    }

    // Bars: where a value's bar changes, one column from the baseline; the
    // positions after it that keep the value leave the strip alone.
    int checkedBars = 0;
    int checkedRuns = 0;
    const playcore::SensorPositions positions(*track);
    for (int c = 0; c < 3; ++c) {
        const QColor pen = SensorGraphPainter::BarColor(c);
        const int baseline = bands.baseline[c];
        int last = 0;
        for (int32_t i = 0; i < positions.count(); ++i) {
            const auto& s = track->accel()[static_cast<std::size_t>(positions.SampleAt(i))];
            const int d = BarHeight(s.v[static_cast<std::size_t>(c)], bands.scale);
            const int x = 50 + PositionX(i, ppp) + 1;
            const int shown = ClampBar(d, bands.limit);
            const int tip = shown > 0 ? baseline - shown + 1 : baseline - shown - 1;
            const int beyond = shown > 0 ? tip - 1 : tip + 1;
            if (markerColumns.count(x) != 0 || x == graph_->CursorColumn() ||
                underLabel(x, {tip, baseline, beyond})) {
                last = d;
                continue;
            }
            if (d != last && shown != 0) {
                EXPECT_EQ(image.pixel(x, tip), Or(Strip(x, tip), pen)) << c << " " << i;
                EXPECT_EQ(image.pixel(x, baseline), Or(Strip(x, baseline), pen));
                EXPECT_EQ(image.pixel(x, beyond), Strip(x, beyond)) << c << " " << i;
                ++checkedBars;
            } else if (d == last && d != 0 && positions.SampleAt(i) == positions.SampleAt(i - 1)) {
                EXPECT_EQ(image.pixel(x, baseline), Strip(x, baseline)) << c << " " << i;
                ++checkedRuns;
            }
            last = d;
        }
    }
    EXPECT_GE(checkedBars, 8);
    EXPECT_GE(checkedRuns, 15);

    // The 2.37 G pulse on Z reaches the band's limit exactly: 10 pixels.
    // The type-8 block: a red veil over the foot of the graph.
    int blockX = -1;
    for (const GraphMarkerPoint& m : graph_->markerPoints()[6]) {
        blockX = m.x;
    }
    ASSERT_GE(blockX, 0);
    const QRgb veil = image.pixel(blockX + 1, 90);
    EXPECT_GT(qRed(veil), 80);
    EXPECT_LT(qGreen(veil), 20);
    EXPECT_EQ(image.pixel(blockX + 1, 93 - 22), SensorArt::GraphBase().rgb());
    EXPECT_EQ(image.pixel(blockX - 2, 90), SensorArt::GraphBase().rgb());
    // The run of blocks is veiled evenly, without darker overlaps.
    const playcore::GraphMarks marks =
        playcore::CollectGraphMarks(*track, playcore::EventChannelFlags{}, true);
    ASSERT_GT(marks.blocks.size(), 3u);
    const int lastX = 50 + PositionX(marks.blocks.back(), ppp) + static_cast<int>(ppp);
    for (int x = blockX; x <= lastX; ++x) {
        if (markerColumns.count(x) == 0 && x != graph_->CursorColumn()) {
            EXPECT_EQ(image.pixel(x, 90), veil) << x;
        }
    }
    EXPECT_EQ(image.pixel(lastX + 1, 90), SensorArt::GraphBase().rgb());

    // Labels: white next to their line; the icon of type 11 in yellow.
    for (const auto& channel : graph_->markerPoints()) {
        for (const GraphMarkerPoint& m : channel) {
            const int row = playcore::MarkerRow(m.type);
            const int top = row > 0 ? LabelRowY(row, 1.0) : 93 - 5 - 20;
            bool white = false;
            bool yellow = false;
            for (int y = top; y < top + 20 && y < 93; ++y) {
                for (int x = m.x + 1; x < m.x + 12; ++x) {
                    white = white || image.pixel(x, y) == qRgb(255, 255, 255);
                    yellow = yellow || image.pixel(x, y) == qRgb(255, 210, 0);
                }
            }
            EXPECT_TRUE(m.type == 11 ? yellow : white) << "label of type " << m.type;
        }
    }

    // The cursor: a white column over the whole height.
    const int cx = CursorX(50, 682, frames / 2, frames, 732);
    for (int y = 0; y < 93; ++y) {
        ASSERT_EQ(image.pixel(cx, y), qRgb(255, 255, 255)) << y;
    }
}

TEST_F(SensorGraph, CursorMovesWithoutRepaintingTheRecording) {
    auto track = paneltest::LoadEventTrack(dir_);
    graph_->SetTrack(track.get(), Classify(track.get()));
    graph_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(graph_.get()));
    const QImage before = graph_->StaticImage();
    const qint64 key = before.cacheKey();
    graph_->SetPosition(100, 233);
    graph_->SetPosition(0, 0); // no frame count: at the margin
    EXPECT_EQ(graph_->CursorColumn(), 50);
    EXPECT_EQ(graph_->StaticImage().cacheKey(), key);
    const QImage shown = graph_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(50, 5), qRgb(255, 255, 255));
    const int old = CursorX(50, 682, 100, 233, 732);
    EXPECT_EQ(shown.pixel(old, 5), before.pixel(old, 5)); // the old cursor is gone

    // A flag change paints the recording again, without that curve.
    playcore::EventChannelFlags flags;
    flags.Set(0, false);
    graph_->SetChannelFlags(flags);
    EXPECT_NE(graph_->StaticImage().cacheKey(), key);
    const QImage without = graph_->StaticImage();
    for (int x = 51; x < 732; ++x) {
        for (int y = 3; y < 24; ++y) {
            const QRgb p = without.pixel(x, y);
            ASSERT_FALSE(qRed(p) < 100 && qGreen(p) == 255 && qBlue(p) < 100) << x << "," << y;
        }
    }
}

TEST_F(SensorGraph, TimeFactorAndTheWalkPerSample) {
    auto track = paneltest::LoadEventTrack(dir_);
    graph_->SetTrack(track.get(), Classify(track.get()));
    const playcore::GraphMarks marks =
        playcore::CollectGraphMarks(*track, playcore::EventChannelFlags{}, true);
    ASSERT_FALSE(marks.markers.empty());
    const int32_t first = marks.markers.front().position;

    // The rear camera's recording twice as long: the timeline takes half.
    graph_->SelectCamera(1, 233, 466);
    EXPECT_DOUBLE_EQ(graph_->timeFactor(), 2.0);
    graph_->StaticImage();
    const auto firstChannel = static_cast<size_t>(marks.markers.front().channel);
    EXPECT_EQ(graph_->markerPoints()[firstChannel].front().x,
              50 + PositionX(first, 682.0 / (233 * 2)));
    kestreltest::SaveArtifact(graph_->Render(), QStringLiteral("sensor_graph_rear_factor2"));
    graph_->SelectCamera(0, 233, 466);
    EXPECT_DOUBLE_EQ(graph_->timeFactor(), 1.0);

    // Fewer frames than records: the graph steps through the 80 records, the
    // cursor still follows the 40 frames.
    testsupport::TempDir other;
    auto shortMap = paneltest::LoadEventTrack(dir_, 40);
    graph_->SetTrack(shortMap.get(), Classify(shortMap.get()));
    graph_->StaticImage();
    const GraphMarkerPoint z = graph_->markerPoints()[2].front(); // up-down
    EXPECT_EQ(z.x, 50 + PositionX(10, 682.0 / 80));               // record 10 (1.0 s)
    graph_->SetPosition(20, 40);
    EXPECT_EQ(graph_->CursorColumn(), 50 + 341);
}

TEST_F(SensorGraph, DegenerateTracksAndSizes) {
    graph_->show();
    const QImage background = graph_->Render(); // nothing loaded
    ASSERT_FALSE(background.isNull());

    // A recording without a sensor box and one with a single record.
    testsupport::TempDir dir;
    synth::RecordingOptions o = paneltest::EventRecordingOptions();
    o.durationSec = 1.0;
    o.sensor.events.clear();
    o.gps0 = false;
    ASSERT_TRUE(synth::WriteRecording((dir / "none.MP4").string(), o, nullptr));
    o.gps0 = true;
    o.sensor.recordCount = 1;
    ASSERT_TRUE(synth::WriteRecording((dir / "one.MP4").string(), o, nullptr));
    for (const char* name : {"none.MP4", "one.MP4"}) {
        playcore::SensorTrack t;
        ASSERT_TRUE(t.Load((dir / name).string()));
        ASSERT_TRUE(t.BuildFrameMap(1, paneltest::kPeriodMs)); // one frame
        graph_->SetTrack(&t, Classify(&t));
        graph_->SetPosition(0, 1);
        const QImage image = graph_->Render();
        EXPECT_EQ(image.size(), QSize(732, 93)) << name;
        graph_->SetTrack(nullptr, nullptr);
    }
    const QImage after = graph_->Render();
    ASSERT_EQ(after.size(), background.size());
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            ASSERT_EQ(after.pixel(x, y), background.pixel(x, y)) << x << "," << y;
        }
    }

    // Windows of a few pixels (narrower than the margin) and of no size.
    auto track = paneltest::LoadEventTrack(dir_);
    graph_->SetTrack(track.get(), Classify(track.get()));
    for (QSize size : {QSize(3, 93), QSize(51, 5), QSize(0, 0)}) {
        graph_->resize(size);
        graph_->SetPosition(5, 10);
        const QImage image = graph_->Render();
        EXPECT_EQ(image.isNull() ? QSize(0, 0) : image.size(), size);
        EXPECT_LT(graph_->CursorColumn(), std::max(1, size.width()));
    }
}

TEST_F(SensorGraph, ClicksAskForThePreviousAndNextEvent) {
    graph_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(graph_.get()));
    QTest::mouseClick(graph_.get(), Qt::LeftButton, {}, QPoint(300, 40));
    QTest::mouseClick(graph_.get(), Qt::RightButton, {}, QPoint(300, 40));
    QCoreApplication::sendPostedEvents(&sink_);
    EXPECT_EQ(sink_.ids, (std::vector<int>{UM_GRAPH_CLICK, UM_GRAPH_RCLICK}));
}
