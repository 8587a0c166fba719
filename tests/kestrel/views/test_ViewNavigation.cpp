// The 360-degree view under the hand, in the real main window on a generated
// angle wheel (hue = the angle around the picture's centre, a checkerboard of
// 5-degree cells): the mouse drives the movie view and what is measured is
// the picture drawn: how far it moved along a row, and the horizontal and
// vertical scale of the cells near the view's centre.
#include "playback/PlaybackTestKit.h"

#include "shell/KestrelChildren.h"
#include "skin/CSkinButton.h"
#include "support/MainWindowParts.h"
#include "views/CControllerDlg.h"
#include "views/PadPlacement.h"

#include <player/CVideoWindow.h>

#include <player/DisplayMode.h>

#include <QColor>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <limits>

using kestreltest::Controller;
using kestreltest::View;

using namespace playbacktest;

namespace {

constexpr int kEnlargeCommand = kFirstBottomCommand + BtnEnlarge;

// Circular difference of two hues in degrees, -180..180.
double HueDiff(double a, double b) {
    return std::remainder(a - b, 360.0);
}

// Hue in degrees of a pixel, averaged over a 5-pixel column; NaN where grey.
double HueAt(const QImage& image, int x, int y) {
    double sx = 0.0;
    double sy = 0.0;
    for (int dy = -2; dy <= 2; ++dy) {
        const QColor c(image.pixel(x, std::clamp(y + dy, 0, image.height() - 1)));
        if (c.hsvSaturationF() < 0.4f || c.valueF() < 0.25f) {
            continue;
        }
        const double h = c.hsvHueF() * 2.0 * M_PI;
        sx += std::cos(h);
        sy += std::sin(h);
    }
    if (sx == 0.0 && sy == 0.0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::atan2(sy, sx) * 180.0 / M_PI;
}

// The brightness (largest channel) along row y or column x.
std::vector<double> Profile(const QImage& image, bool row, int at) {
    std::vector<double> v;
    const int n = row ? image.width() : image.height();
    for (int i = 0; i < n; ++i) {
        const QRgb p = row ? image.pixel(i, at) : image.pixel(at, i);
        v.push_back(std::max({qRed(p), qGreen(p), qBlue(p)}));
    }
    return v;
}

// Where the profile crosses between the light and the dark cells, within
// `half` pixels of its middle.
std::vector<double> Edges(const std::vector<double>& v, int half) {
    const int mid = static_cast<int>(v.size()) / 2;
    std::vector<double> window(v.begin() + mid - half, v.begin() + mid + half);
    std::vector<double> sorted = window;
    std::sort(sorted.begin(), sorted.end());
    const double lo = sorted[sorted.size() / 10];
    const double hi = sorted[sorted.size() * 9 / 10];
    const double t = (lo + hi) / 2.0;
    std::vector<double> edges;
    for (size_t i = 1; i < window.size(); ++i) {
        const double a = window[i - 1] - t;
        const double b = window[i] - t;
        if ((a < 0.0) != (b < 0.0)) {
            edges.push_back(static_cast<double>(mid - half) + static_cast<double>(i) - 1.0 +
                            a / (a - b));
        }
    }
    if (hi - lo < 50.0) {
        edges.clear(); // no checkerboard here
    }
    return edges;
}

// Pixels per 5-degree cell along the row (horizontal) or the column
// (vertical) through the view's centre. The line is moved by a few pixels to
// where the cell edges are the most regular, so that it runs through the
// middle of a row (column) of cells, not along their boundary.
double CellSize(const QImage& image, bool horizontal, int half = 0, int reach = 0) {
    const int centre = horizontal ? image.height() / 2 : image.width() / 2;
    half = half > 0 ? half : std::min(image.width(), image.height()) * 3 / 10;
    reach = reach > 0 ? reach : half / 6;
    double bestSpread = std::numeric_limits<double>::max();
    double size = 0.0;
    for (int d = -reach; d <= reach; d += 2) {
        const std::vector<double> e = Edges(Profile(image, horizontal, centre + d), half);
        if (e.size() < 4) {
            continue;
        }
        const double mean = (e.back() - e.front()) / static_cast<double>(e.size() - 1);
        double spread = 0.0;
        for (size_t i = 1; i < e.size(); ++i) {
            spread = std::max(spread, std::fabs(e[i] - e[i - 1] - mean));
        }
        if (spread / mean < bestSpread) {
            bestSpread = spread / mean;
            size = mean;
        }
    }
    return bestSpread < 0.3 ? size : 0.0;
}

// Vertical over horizontal cell size near the view's centre.
double Proportion(const QImage& image) {
    const double h = CellSize(image, true);
    const double v = CellSize(image, false);
    return h > 0.0 ? v / h : 0.0;
}

// How far the picture moved to the right along the middle row from `before`
// to `after`: the shift that best lines the hues up.
int RowShift(const QImage& before, const QImage& after, int maxShift = 360) {
    const int y = before.height() / 2;
    const int cx = before.width() / 2;
    const int half = 80;
    std::vector<double> a(static_cast<size_t>(before.width()));
    std::vector<double> b(a.size());
    for (int x = 0; x < before.width(); ++x) {
        a[static_cast<size_t>(x)] = HueAt(after, x, y);
        b[static_cast<size_t>(x)] = HueAt(before, x, y);
    }
    int bestShift = 0;
    double bestCost = std::numeric_limits<double>::max();
    for (int s = -maxShift; s <= maxShift; ++s) {
        double cost = 0.0;
        int n = 0;
        for (int x = cx - half; x <= cx + half; ++x) {
            const int from = x - s;
            if (from < 0 || from >= before.width()) {
                continue;
            }
            const double ha = a[static_cast<size_t>(x)];
            const double hb = b[static_cast<size_t>(from)];
            if (std::isnan(ha) || std::isnan(hb)) {
                continue;
            }
            cost += std::fabs(HueDiff(ha, hb));
            ++n;
        }
        if (n > half && cost / n < bestCost) {
            bestCost = cost / n;
            bestShift = s;
        }
    }
    return bestShift;
}

// Mean difference of the two pictures' channels (0..255).
double Difference(const QImage& a, const QImage& b) {
    double sum = 0.0;
    for (int y = 0; y < a.height(); y += 2) {
        for (int x = 0; x < a.width(); x += 2) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * (a.width() / 2) * (a.height() / 2));
}

// The extent of the lit picture along the middle row and the middle column.
QSize LitExtent(const QImage& image) {
    auto span = [](const std::vector<double>& v) {
        int first = -1;
        int last = -1;
        for (int i = 0; i < static_cast<int>(v.size()); ++i) {
            if (v[static_cast<size_t>(i)] > 60.0) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        return first < 0 ? 0 : last - first + 1;
    };
    return QSize(span(Profile(image, true, image.height() / 2)),
                 span(Profile(image, false, image.width() / 2)));
}

class ViewNavigation : public PlaybackTest {
protected:
    // Opens a stopped recording of the angle wheel in `mode`.
    CKestrelDlg& OpenWheel(int mode) {
        const fs::path d = dir_.path() / "files";
        fs::create_directories(d);
        synth::RecordingOptions o;
        o.camera = synth::Camera::Main;
        o.width = 512;
        o.height = 512;
        o.durationSec = 2.0;
        o.audio = false;
        o.chart = synth::FisheyeChart::Wheel;
        o.start = synth::DateTime{2026, 5, 4, 10, 0, 0};
        std::string error;
        const std::string main = (d / "wheel_M.MP4").string();
        EXPECT_TRUE(synth::WriteRecording(main, o, &error)) << error;
        const std::string rear = MakeMovie(d / "wheel_R.MP4", synth::Camera::Rear, 2.0);
        FolderList& list = MakeList({});
        list.SetRows({Recording(main, rear)});
        CKestrelDlg& dlg = Start(&list);
        View(dlg, 0)->SetPreferredDisplayMode(mode);
        EXPECT_TRUE(OpenRow(0));
        EXPECT_EQ(playState(), player::PlayState::Stopped);
        EXPECT_TRUE(WaitFor([&] { return Lit(Picture()); }));
        return dlg;
    }

    CMovieStatic& view() { return *View(*dlg_, 0); }
    QWidget& video() { return *view().videoWindow(); }
    QImage Picture() { return ShownPicture(*dlg_).convertToFormat(QImage::Format_RGB32); }
    static bool Lit(const QImage& image) {
        return !image.isNull() &&
               QColor(image.pixel(image.width() / 2, image.height() / 2)).valueF() > 0.3f;
    }

    // A drag from the view's centre: `moves` pointer moves of (dx, dy) each,
    // then the button is released after the pointer stood still for 200 ms.
    void Drag(int moves, int dx, int dy) {
        QPoint p = video().rect().center();
        QTest::mousePress(&video(), Qt::LeftButton, Qt::NoModifier, p);
        for (int i = 0; i < moves; ++i) {
            p += QPoint(dx, dy);
            QTest::mouseMove(&video(), p);
        }
        QTest::mouseRelease(&video(), Qt::LeftButton, Qt::NoModifier, p, 200);
    }

    // The view's pixels as the screen shows them now.
    QImage OnScreen() {
        const QPoint at = video().mapToGlobal(QPoint(0, 0));
        return video()
            .screen()
            ->grabWindow(0, at.x(), at.y(), video().width(), video().height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    static bool CornerBlack(const QImage& image) {
        return QColor(image.pixel(6, 6)).valueF() < 0.1f;
    }

    void SaveArtifact(const QImage& image, const char* name) {
        kestreltest::SaveArtifact(image,
                                  QStringLiteral("view_navigation_") + QString::fromLatin1(name));
    }
};

} // namespace

TEST_F(ViewNavigation, TheSphereAndThePanoramaFollowThePointerAndKeepTheirProportions) {
    OpenWheel(player::ModeSphere);
    const QImage opened = Picture();
    QImage start = opened;
    SaveArtifact(start, "sphere_opened");
    // Right after the recording opens the cells near the centre are square.
    EXPECT_NEAR(Proportion(start), 1.0, 0.12);

    // A 120-pixel drag to the right moves the picture about as far, made of
    // twelve small moves or of two large ones.
    Drag(12, 10, 0);
    const QImage small = Picture();
    const int bySmall = RowShift(start, small);
    Drag(2, 60, 0);
    const QImage large = Picture();
    SaveArtifact(large, "sphere_dragged");
    const int byLarge = RowShift(small, large);
    EXPECT_GE(bySmall, 96);
    EXPECT_LE(bySmall, 132);
    EXPECT_NEAR(byLarge, bySmall, 4);

    // From the start again, a long drag down pushes the view up into the cap
    // without picture: it stops at the limit, and pushing on changes nothing;
    // the heading in the middle of the view stays (no sideways turn).
    Command(CmdViewReset);
    EXPECT_EQ(RowShift(opened, Picture()), 0);
    Drag(30, 0, 10);
    const QImage capped = Picture();
    SaveArtifact(capped, "sphere_capped");
    Drag(20, 0, 10);
    EXPECT_LT(Difference(capped, Picture()), 2.0);
    const double before = HueAt(opened, opened.width() / 2, opened.height() / 2);
    const double after = HueAt(capped, capped.width() / 2, capped.height() / 2);
    ASSERT_FALSE(std::isnan(after));
    EXPECT_LT(std::fabs(HueDiff(after, before)), 3.0);
    // The view did turn up: the cap's black shows at the top.
    EXPECT_LT(QColor(capped.pixel(capped.width() / 3, 2)).valueF(), 0.15f);

    // The display mode command goes sphere -> round -> panorama; on a stopped
    // or paused movie each mode shows on screen at once (the round picture
    // leaves the view's corners black, the sphere and the panorama fill them).
    // From the opened view again: turned up into the cap, the cap's black may
    // reach a corner.
    Command(CmdViewReset);
    ASSERT_TRUE(WaitFor([&] { return !CornerBlack(OnScreen()); }, 3000));
    Command(CmdDisplayMode);
    ASSERT_EQ(view().displayMode(), player::ModeFullFrame);
    EXPECT_TRUE(WaitFor([&] { return CornerBlack(OnScreen()); }, 3000));
    const QImage round = Picture();
    SaveArtifact(round, "round");
    const QSize circle = LitExtent(round);
    EXPECT_NEAR(circle.width(), circle.height(), circle.height() / 20);

    Command(CmdPlayPause);
    Command(CmdPlayPause);
    ASSERT_TRUE(WaitFor([&] { return playState() == player::PlayState::Paused; }, 3000));
    Command(CmdDisplayMode);
    ASSERT_EQ(view().displayMode(), player::ModePanorama);
    EXPECT_TRUE(WaitFor([&] { return !CornerBlack(OnScreen()); }, 3000));
    start = Picture();
    SaveArtifact(start, "panorama");
    // One ring of the wheel is 0.895 as high as one sector is wide in the
    // middle of the panorama's band: the strip unrolls the picture with
    // r = 0.312 sqrt(2 (1 + sin psi)) at the height psi, where the wheel has
    // r = 0.572 cos(theta / 2), and the band's middle lies at r = 0.279.
    EXPECT_NEAR(Proportion(start), 0.895, 0.1);
    Drag(12, 10, 0);
    const QImage panSmall = Picture();
    const int panBySmall = RowShift(start, panSmall);
    Drag(2, 60, 0);
    const int panByLarge = RowShift(panSmall, Picture());
    EXPECT_GE(panBySmall, 96);
    EXPECT_LE(panBySmall, 132);
    EXPECT_NEAR(panByLarge, panBySmall, 4);

    // Two-way split: each strip shows its half of the surrounding (180
    // degrees of the wheel) across the whole width of the view.
    Command(CmdDisplayMode);
    ASSERT_EQ(view().displayMode(), player::ModeSplit);
    QCoreApplication::processEvents();
    const QImage split = Picture();
    SaveArtifact(split, "split");
    for (const int y : {split.height() / 4, split.height() * 3 / 4}) {
        const double across = HueDiff(HueAt(split, 8, y), HueAt(split, split.width() - 9, y));
        EXPECT_GT(std::fabs(across), 160.0) << y;
    }
}

TEST_F(ViewNavigation, ALayoutChangeKeepsTheProportionsAndLeavingEnlargeReturnsToOneTimes) {
    CKestrelDlg& dlg = OpenWheel(player::ModeSphere);
    const double small = CellSize(Picture(), true);
    ASSERT_GT(small, 0.0);

    // The medium layout places the view larger: the cells stay square and
    // grow with the view's height (the vertical field of view is fixed).
    Command(CmdLayout);
    ASSERT_EQ(dlg.layout(), Layout::Medium);
    QCoreApplication::processEvents();
    const QImage medium = Picture();
    SaveArtifact(medium, "sphere_medium_layout");
    EXPECT_NEAR(Proportion(medium), 1.0, 0.12);
    const double cell = CellSize(medium, true);
    EXPECT_NEAR(cell, small * medium.height() / 411.0, 2.0);

    // In the enlarge state a click zooms 2x; leaving it returns to 1x, on
    // screen and in the drag record.
    Command(kEnlargeCommand);
    ASSERT_TRUE(view().enlarge());
    QTest::mouseClick(&video(), Qt::LeftButton, Qt::NoModifier, video().rect().center());
    ASSERT_TRUE(WaitFor([&] { return dlg.moment(0).zoom.load() == 2.0f; }, 3000));
    const QImage zoomed = Picture();
    SaveArtifact(zoomed, "sphere_zoomed");
    EXPECT_NEAR(CellSize(zoomed, true, 250, 44), 2.0 * cell, 6.0);
    Command(kEnlargeCommand);
    EXPECT_FALSE(view().enlarge());
    EXPECT_FLOAT_EQ(dlg.moment(0).zoom.load(), 1.0f);
    EXPECT_FLOAT_EQ(view().zoomFactor(), 1.0f);
    EXPECT_NEAR(CellSize(Picture(), true), cell, 2.0);

    // Full screen, by a double click as a user enters it, places the view
    // larger still: the cells stay square there too, and after leaving it.
    QTest::mouseDClick(&video(), Qt::LeftButton, Qt::NoModifier, video().rect().center());
    ASSERT_TRUE(WaitFor([&] { return dlg.fullScreen(); }, 3000));
    QCoreApplication::processEvents();
    const QImage full = Picture();
    SaveArtifact(full, "sphere_full_screen");
    EXPECT_NEAR(Proportion(full), 1.0, 0.12);
    QTest::mouseDClick(&video(), Qt::LeftButton, Qt::NoModifier, video().rect().center());
    ASSERT_TRUE(WaitFor([&] { return !dlg.fullScreen(); }, 3000));
    QCoreApplication::processEvents();
    EXPECT_NEAR(Proportion(Picture()), 1.0, 0.12);
}

TEST_F(ViewNavigation, AReleaseAfterHoldingStillStaysAFlingGlidesAndThePadTurnsWhileHeld) {
    CKestrelDlg& dlg = OpenWheel(player::ModeSphere);
    const QPoint centre = video().rect().center();

    // Dragged, then held still for 300 ms: the release moves nothing.
    QTest::mousePress(&video(), Qt::LeftButton, Qt::NoModifier, centre);
    for (int i = 1; i <= 6; ++i) {
        QTest::mouseMove(&video(), centre + QPoint(10 * i, 0));
    }
    const QImage held = Picture();
    QTest::mouseRelease(&video(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(60, 0), 300);
    RunFor(400);
    EXPECT_LT(Difference(held, Picture()), 2.0);

    // Released while moving at 20 pixels per message: the picture glides on
    // in the same direction, then stops.
    QTest::mousePress(&video(), Qt::LeftButton, Qt::NoModifier, centre);
    for (int i = 1; i <= 6; ++i) {
        QTest::mouseMove(&video(), centre + QPoint(20 * i, 0));
    }
    const QImage flung = Picture();
    QTest::mouseRelease(&video(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(120, 0));
    EXPECT_TRUE(WaitFor([&] { return RowShift(flung, Picture()) > 60; }, 3000));
    ASSERT_TRUE(WaitFor([&] { return !view().inertia().running(); }, 3000));
    const QImage stopped = Picture();
    RunFor(200);
    EXPECT_LT(Difference(stopped, Picture()), 2.0);

    // Holding the pad's left arrow turns the view left (the picture moves
    // right) by one 30-pixel step per 30 ms at most, until the release.
    CSkinButton* left = Controller(dlg)->button(PadLeft);
    ASSERT_TRUE(left->isVisible());
    ASSERT_TRUE(left->isEnabled());
    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(left, Qt::LeftButton, Qt::NoModifier, QPoint(16, 16));
    int shift = 0;
    EXPECT_TRUE(WaitFor([&] { return (shift = RowShift(stopped, Picture())) > 80; }, 5000));
    QTest::mouseRelease(left, Qt::LeftButton, Qt::NoModifier, QPoint(16, 16));
    const double heldMs = static_cast<double>(clock.elapsed());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Controller(dlg)->held(), 0);
    // One step turns the picture by about 27 pixels near the centre.
    EXPECT_LE(shift / 27.0, heldMs / 30.0 + 2.0);
    RunFor(100);
    const QImage afterPad = Picture();
    RunFor(200);
    EXPECT_LT(Difference(afterPad, Picture()), 2.0);
}
