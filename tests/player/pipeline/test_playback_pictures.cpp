// What the real pipeline draws in a real window: one draw per picture, the
// flat view's zoom and pan, the overlay text and the snapshot files, the
// colours whatever the stream's matrix and range, and the view state kept
// across a close and a reopen.
#include "PlaybackFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace pipelinetest;

TEST_F(Playback, TheVideoWindowDrawsOncePerPictureHandsOnInputAndGrabsWhatItShows) {
    ASSERT_TRUE(OpenReady(Rear25()));
    ASSERT_EQ(SeekAndRead(33), 33);
    // grab() of the widget shows the picture of the native window.
    const QImage grabbed = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(synth::ReadFrameIndex(grabbed.constBits(), grabbed.width(), grabbed.height(),
                                    static_cast<int>(grabbed.bytesPerLine())),
              33);

    // The native window's input reaches the widget (and its event filters).
    struct Counter : QObject {
        std::map<QEvent::Type, int> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            ++seen[e->type()];
            return false;
        }
    } counter;
    window_->installEventFilter(&counter);
    QWindow* surface = window_->NativeSurface();
    ASSERT_NE(surface, nullptr);
    const QPointF at(40, 30);
    QMouseEvent press(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QWheelEvent wheel(at, surface->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(surface, &press);
    QCoreApplication::sendEvent(surface, &move);
    QCoreApplication::sendEvent(surface, &wheel);
    window_->removeEventFilter(&counter);
    EXPECT_EQ(counter.seen[QEvent::MouseButtonPress], 1);
    EXPECT_EQ(counter.seen[QEvent::ContextMenu], 1);
    EXPECT_EQ(counter.seen[QEvent::MouseMove], 1);
    EXPECT_EQ(counter.seen[QEvent::Wheel], 1);

    // Playing: one pass to the screen per picture presented (a repaint
    // triggered twice, or a picture drawn twice, would show here).
    const int64_t passes = window_->ScreenPasses();
    const int64_t presented = ctx_.renderer->Engine()->Stats().presented;
    ops_.Play(ctx_);
    Window::Pump(800);
    ops_.Pause(ctx_);
    const int64_t newPictures = ctx_.renderer->Engine()->Stats().presented - presented;
    EXPECT_GT(newPictures, 3);
    EXPECT_LE(window_->ScreenPasses() - passes, newPictures + 2);
}

TEST_F(Playback, FlatViewZoomAndPan) {
    ASSERT_TRUE(OpenReady(Rear25()));
    EXPECT_EQ(SeekAndRead(10), 10);
    // 2x around the centre of the 320 x 192 view.
    ASSERT_TRUE(ops_.SetZoomPan(ctx_, 160, 96, 0, 0, 2.0f, 1));
    EXPECT_EQ(ctx_.renderer->Engine()->DestinationRect(), (PixelRect{-160, -96, 480, 288}));
    // Every view pixel shows the frame point the zoom puts there (away from
    // the frame-code box and the cell edges).
    Window::Pump(30);
    const QImage zoomed = ctx_.renderer->Engine()->GetCurrentImage();
    int matches = 0;
    int tried = 0;
    for (int y = 4; y < 192; y += 12) {
        for (int x = 4; x < 320; x += 12) {
            const double u = (x + 0.5 + 160) / 640.0;
            const double v = (y + 0.5 + 96) / 384.0;
            const double cu = std::fmod(u * 12.0, 1.0);
            const double cv = std::fmod(v * 12.0, 1.0);
            if (cu < 0.2 || cu > 0.8 || cv < 0.2 || cv > 0.8 || std::fabs(v - 0.5) < 0.15) {
                continue;
            }
            const synth::Rgb want = synth::FlatChartColor(u, v);
            const QColor got = zoomed.pixelColor(x, y);
            ++tried;
            matches += (std::abs(got.red() - want.r) < 60 && std::abs(got.green() - want.g) < 60 &&
                        std::abs(got.blue() - want.b) < 60)
                           ? 1
                           : 0;
        }
    }
    EXPECT_GT(tried, 50);
    EXPECT_GE(matches, tried * 9 / 10);
    ASSERT_TRUE(ops_.SetZoomPan(ctx_, 160, 96, 20, -10, 2.0f, 1));
    EXPECT_EQ(ctx_.renderer->Engine()->DestinationRect(), (PixelRect{-140, -106, 500, 278}));
    EXPECT_TRUE(ops_.ReapplyZoomPan(ctx_));
    // Turning the rectangle inside out is refused and changes nothing.
    EXPECT_FALSE(ops_.SetFlipPosition(ctx_, 1));
    EXPECT_EQ(ctx_.renderer->Engine()->DestinationRect(), (PixelRect{-140, -106, 500, 278}));
    // The mirror of the flat view.
    EXPECT_EQ(ops_.ToggleFlip(ctx_), 1);
    EXPECT_EQ(ops_.ToggleFlip(ctx_), 0);
}

TEST_F(Playback, OverlayTextAndSnapshotFiles) {
    ASSERT_TRUE(OpenReady(Rear25()));
    ASSERT_TRUE(ops_.ShowOverlayText(ctx_, QStringLiteral("WWWWWWWW WWWWWWWW WWWWWWWW")));
    Window::Pump(100);
    QImage shot = ctx_.renderer->Engine()->GetCurrentImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(320, 192)) << "the window's size";
    // Green text (the 300 x 120 picture scaled with the video, anchored at the
    // bottom right corner).
    int green = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            green += (c.green() > 200 && c.red() < 120 && c.blue() < 120) ? 1 : 0;
        }
    }
    EXPECT_GT(green, 50);
    ops_.HideOverlayText(ctx_);
    testsupport::TempDir dir;
    const std::string jpg = (dir / "a.jpg").string();
    ASSERT_TRUE(ops_.SaveSnapshot(ctx_, jpg, nullptr));
    QImage read(QString::fromStdString(jpg));
    EXPECT_EQ(read.size(), QSize(320, 192));
    std::string why;
    EXPECT_FALSE(ops_.SaveSnapshot(ctx_, (dir / "missing" / "b.jpg").string(), &why));
    EXPECT_NE(why.find("missing"), std::string::npos) << why;
}

// The picture's colours as the generator drew them, through the encoder, the
// decoder and the shader, whatever matrix and range the stream is in, tagged
// or not (untagged: BT.709 from 720 lines up, BT.601 below).
TEST_F(Playback, ColoursAsTheStreamSays) {
    struct Case {
        const char* name;
        synth::ColorMatrix matrix;
        bool fullRange;
        bool tags;
        int width, height;
    };
    const Case cases[] = {
        {"BT.601 limited, tagged", synth::ColorMatrix::Bt601, false, true, 320, 192},
        {"BT.709 limited, tagged", synth::ColorMatrix::Bt709, false, true, 320, 192},
        {"BT.601 full range, tagged", synth::ColorMatrix::Bt601, true, true, 320, 192},
        {"BT.709 full range, tagged", synth::ColorMatrix::Bt709, true, true, 320, 192},
        {"untagged below 720 lines is BT.601", synth::ColorMatrix::Bt601, false, false, 320, 192},
        {"untagged at 720 lines is BT.709", synth::ColorMatrix::Bt709, false, false, 1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        synth::RecordingOptions o = Rear(10.0, 2.0, false);
        o.width = c.width;
        o.height = c.height;
        o.colorMatrix = c.matrix;
        o.fullRange = c.fullRange;
        o.colorTags = c.tags;
        o.crf = 12; // so that what is measured is the colour, not the encoder
        window_->ClearMessages();
        ASSERT_TRUE(OpenReady(Files::Get().Make(c.name, o)));
        Window::Pump(30);
        const QImage shown = ctx_.renderer->Engine()->GetCurrentImage();
        ASSERT_EQ(shown.size(), QSize(320, 192));
        // What the generator drew for this frame.
        const int frame = synth::ReadFrameIndex(shown.constBits(), shown.width(), shown.height(),
                                                static_cast<int>(shown.bytesPerLine()));
        ASSERT_GE(frame, 0);
        std::vector<uint32_t> drawn(static_cast<size_t>(c.width) * c.height);
        synth::RenderFrame(synth::Camera::Rear, c.width, c.height, frame, drawn.data());
        const auto at = [&](int x, int y) {
            return drawn[static_cast<size_t>(y) * c.width + x] & 0xFFFFFFu;
        };
        // Every view pixel whose frame point lies inside an area of one
        // colour (away from edges, where scaling and chroma subsampling mix
        // colours) shows that colour within a few levels.
        const int reach = 2 * std::max(1, c.width / 320);
        int compared = 0;
        int worst = 0;
        std::set<uint32_t> colours;
        for (int y = 1; y < shown.height(); y += 3) {
            for (int x = 1; x < shown.width(); x += 3) {
                const int sx = (2 * x + 1) * c.width / (2 * shown.width());
                const int sy = (2 * y + 1) * c.height / (2 * shown.height());
                if (sx < reach || sy < reach || sx >= c.width - reach || sy >= c.height - reach) {
                    continue;
                }
                const uint32_t want = at(sx, sy);
                bool flat = true;
                for (int dy = -reach; dy <= reach && flat; ++dy) {
                    for (int dx = -reach; dx <= reach && flat; ++dx) {
                        flat = at(sx + dx, sy + dy) == want;
                    }
                }
                if (!flat) {
                    continue;
                }
                const QColor got = shown.pixelColor(x, y);
                const int error =
                    std::max({std::abs(got.red() - static_cast<int>(want >> 16)),
                              std::abs(got.green() - static_cast<int>((want >> 8) & 255)),
                              std::abs(got.blue() - static_cast<int>(want & 255))});
                worst = std::max(worst, error);
                colours.insert(want);
                ++compared;
            }
        }
        // The chart's eight colours and the frame-code box's white and black.
        EXPECT_GE(colours.size(), 10u);
        EXPECT_EQ(colours.count(0xFFFFFFu), 1u) << "the frame-code box";
        EXPECT_EQ(colours.count(0x000000u), 1u) << "the frame-code cells";
        EXPECT_GT(compared, 500);
        EXPECT_LE(worst, 6) << "largest difference in levels";
        ops_.Close(ctx_);
    }
}

TEST_F(Playback, CloseAndReopenKeepTheViewState) {
    synth::RecordingOptions o;
    o.camera = synth::Camera::Main;
    o.width = 160;
    o.height = 160;
    o.fps = 25.0;
    o.durationSec = 2.0;
    const std::string path = Files::Get().Make("main", o);
    ASSERT_TRUE(OpenReady(path, ModeSphere));
    ops_.SetAspect(ctx_, 320, 192);
    ops_.Drag(ctx_, 0.05f, 0.0f, 1.0f);
    ops_.EndDrag(ctx_);
    ops_.Close(ctx_);
    const ViewState saved = ctx_.viewState;
    EXPECT_EQ(saved.modelMode, ModeSphere);
    EXPECT_NE(saved.sphereA.base.w, 1.0) << "the drag turned the sphere";
    ASSERT_TRUE(ops_.Open(ctx_, path));
    ASSERT_TRUE(window_->WaitForMessage(kMsgTopologyReady, 15000, true));
    ViewState reopened;
    ctx_.renderer->Engine()->Scene().SaveViewState(reopened);
    EXPECT_EQ(reopened.modelMode, ModeSphere);
    EXPECT_DOUBLE_EQ(reopened.sphereA.base.w, saved.sphereA.base.w);
    EXPECT_DOUBLE_EQ(reopened.sphereA.base.y, saved.sphereA.base.y);
}

} // namespace
