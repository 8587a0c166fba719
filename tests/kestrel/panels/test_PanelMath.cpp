// The arithmetic of the graph (bands, bars, scale, cursor, tiles) and the
// texts of the information panel (values, speed, date, speed label, the
// layouts' rectangles), apart from any window.
#include "panels/GraphGeometry.h"
#include "panels/InfoPanelFormat.h"
#include "panels/InfoPanelLayout.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kestrel;

// A 70-pixel strip splits at its half, 35, into three band baselines 22 pixels apart (13, 35, 57);
// each band gets a scale of 23 pixels and bars are limited to 10.
TEST(GraphMath, BandsOfTheStrip) {
    const GraphBands b = BandsForStrip(70);
    EXPECT_EQ(b.half, 35);
    EXPECT_EQ(b.baseline[0], 13);
    EXPECT_EQ(b.baseline[1], 35);
    EXPECT_EQ(b.baseline[2], 57);
    EXPECT_EQ(b.scale, 23);
    EXPECT_EQ(b.limit, 10);
    // A strip too low for bands draws none and never a negative length.
    const GraphBands tiny = BandsForStrip(4);
    EXPECT_EQ(tiny.scale, 0);
    EXPECT_GE(tiny.limit, 0);
}

TEST(GraphMath, BarHeights) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double g;
        int bar;   // before the limit
        int drawn; // after it
    };
    // The table expects g to count only up to ±2 (2.37 and infinity both give 46, which is 2 ×
    // 23), magnitudes under 0.1 to give no bar, and NaN to give 0. ClampBar then caps the bar at
    // ±10 and leaves shorter bars, such as 9 for 0.45, unchanged.
    const Case cases[] = {
        {2.37, 46, 10},   {2.0, 46, 10},    {0.19, 2, 2},     {0.1, 2, 2},
        {0.45, 9, 9},     {0.5, 11, 10},    {0.99, 20, 10},   {-0.45, -9, -9},
        {-0.5, -11, -10}, {-7.0, -46, -10}, {0.09, 0, 0},     {-0.099, 0, 0},
        {0.0, 0, 0},      {inf, 46, 10},    {-inf, -46, -10}, {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        const int bar = BarHeight(c.g, 23);
        EXPECT_EQ(bar, c.bar) << c.g;
        EXPECT_EQ(ClampBar(bar, 10), c.drawn) << c.g;
    }
}

TEST(GraphMath, ScaleTimeFactorAndCursor) {
    // PixelsPerPosition divides the width by the positions times the time factor: 600 / (300 ×
    // 1.0) = 2, and doubling the factor halves it.
    EXPECT_DOUBLE_EQ(PixelsPerPosition(600, 300, 1.0), 2.0);
    EXPECT_DOUBLE_EQ(PixelsPerPosition(600, 300, 2.0), 1.0); // rear twice as long
    EXPECT_DOUBLE_EQ(PixelsPerPosition(600, 60000, 1.0), 0.01);
    // A zero position count or a negative width yields 0 rather than a division by zero or a
    // negative scale.
    EXPECT_EQ(PixelsPerPosition(600, 0, 1.0), 0.0);
    EXPECT_EQ(PixelsPerPosition(-3, 10, 1.0), 0.0);
    // PositionX multiplies the position by the scale: 299 × 2.0 = 598.
    EXPECT_EQ(PositionX(299, 2.0), 598);

    // TimeFactor is the first length over the second, 1800 / 900 = 2, and falls back to 1 when
    // either length is zero.
    EXPECT_DOUBLE_EQ(TimeFactor(1800, 900), 2.0);
    EXPECT_DOUBLE_EQ(TimeFactor(0, 900), 1.0);
    EXPECT_DOUBLE_EQ(TimeFactor(900, 0), 1.0);

    // x = margin + trunc(frame * plot / count), inside the client.
    EXPECT_EQ(CursorX(50, 682, 0, 1746, 732), 50);
    // Half the frames, 873 of 1746, land at 50 + trunc(873 × 682 / 1746) = 391.
    EXPECT_EQ(CursorX(50, 682, 873, 1746, 732), 50 + 341);
    // The last frame would reach 50 + 682 = 732, so it is pinned to the client's last column, 731.
    EXPECT_EQ(CursorX(50, 682, 1746, 1746, 732), 731);
    EXPECT_EQ(CursorX(50, 682, 100, 0, 732), 50);   // no frame count
    EXPECT_EQ(CursorX(50, 682, 5000, 1, 732), 731); // past the end
    // A negative plot width with a 3-pixel client still ends inside the client, at column 2; with
    // a zero-width client the result is 0.
    EXPECT_EQ(CursorX(50, -47, 10, 20, 3), 2);      // a window 3 pixels wide
    EXPECT_EQ(CursorX(50, 0, 10, 20, 0), 0);
}

TEST(GraphMath, TilesFromTheRightAndLabelRows) {
    // 732 wide: 76 rounded down to 75, then the tile at 0.
    EXPECT_EQ(TileXs(732, 656, 656), (std::vector<int>{75, 0}));
    // Tiles repeat leftwards from the right edge until one sits at 0; a width narrower than one
    // tile gives just the tile at 0.
    EXPECT_EQ(TileXs(2000, 656, 656), (std::vector<int>{1340, 685, 30, 0}));
    EXPECT_EQ(TileXs(300, 656, 656), (std::vector<int>{0}));
    // At scale 1.0, rows 1, 3 and 6 sit at y 3, 10 and 20.
    EXPECT_EQ(LabelRowY(1, 1.0), 3);
    EXPECT_EQ(LabelRowY(3, 1.0), 10);
    EXPECT_EQ(LabelRowY(6, 1.0), 20);
    EXPECT_EQ(LabelRowY(3, 1.5), 6); // trunc(10 / 1.5) = 6
}

// The texts truncate toward zero to two decimals (-4.999 gives -4.99G, 1.999 gives 1.99G), and a
// negative value that truncates to zero prints without its sign. Values of -5 or below and NaN
// give no text.
TEST(PanelText, AccelerationValues) {
    const struct {
        double g;
        const char* text; // null: placeholder
    } cases[] = {
        {-4.999, "-4.99G"},        {0.129, "0.12G"}, {-0.005, "0.00G"},
        {-0.0999, "-0.09G"},       {1.999, "1.99G"}, {0.0, "0.00G"},
        {-5.0, nullptr},           {-7.5, nullptr},  {std::nan(""), nullptr},
        {1e300, "1000000000.00G"},
    };
    for (const auto& c : cases) {
        const auto text = FormatAccel(c.g);
        if (c.text == nullptr) {
            EXPECT_FALSE(text.has_value()) << c.g;
        } else {
            ASSERT_TRUE(text.has_value()) << c.g;
            EXPECT_EQ(*text, c.text);
        }
    }
}

TEST(PanelText, Speed) {
    // Speeds are rounded to whole numbers (42.6 gives 43), capped at 999 even for infinity, and
    // followed by a space. No fix, a negative speed or NaN gives no text.
    EXPECT_EQ(FormatSpeedNumber(true, 1234.0), "999 ");
    EXPECT_EQ(FormatSpeedNumber(true, 0.0), "0 ");
    EXPECT_EQ(FormatSpeedNumber(true, 42.6), "43 ");
    EXPECT_FALSE(FormatSpeedNumber(false, 42.0).has_value());
    EXPECT_FALSE(FormatSpeedNumber(true, -1.0).has_value());
    EXPECT_FALSE(FormatSpeedNumber(true, std::nan("")).has_value());
    EXPECT_EQ(FormatSpeedNumber(true, std::numeric_limits<double>::infinity()), "999 ");
}

TEST(PanelText, DateOfAFrame) {
    playcore::CalendarTime start;
    start.year = 2024;
    start.month = 12;
    start.day = 31;
    start.hour = 23;
    start.minute = 59;
    start.second = 58;
    // Frame 100 at 34.364 ms is 3.4364 s later: into the next year.
    const auto t = FrameTime(start, 100, 34.364f);
    ASSERT_TRUE(t.has_value());
    // The shown time drops the fraction: 23:59:58 plus 3.4364 s is 00:00:01.4364, printed as
    // 00:00:01.
    EXPECT_EQ(FormatPanelDate(*t), "2025/01/01 00:00:01");
    // Wednesday being 3 means the days count from Sunday as 0.
    EXPECT_EQ(t->dayOfWeek, 3); // a Wednesday
    EXPECT_EQ(FormatPanelDate(*FrameTime(start, 0, 34.364f)), "2024/12/31 23:59:58");

    start.year = 2052;
    EXPECT_EQ(FormatPanelDate(*FrameTime(start, 0, 34.364f)), "2017/12/31 23:59:58");
    start.year = 2049;
    EXPECT_EQ(FormatPanelDate(*FrameTime(start, 0, 34.364f)), "2049/12/31 23:59:58");

    // Each of these inputs makes FrameTime give nothing: a negative frame, a default start with
    // year 0, a 30 February, and an infinite or negative frame period.
    EXPECT_FALSE(FrameTime(start, -1, 34.364f).has_value());
    EXPECT_FALSE(FrameTime(playcore::CalendarTime{}, 0, 34.364f).has_value()); // year 0
    playcore::CalendarTime bad = start;
    bad.month = 2;
    bad.day = 30;
    EXPECT_FALSE(FrameTime(bad, 0, 34.364f).has_value());
    EXPECT_FALSE(FrameTime(start, 10, std::numeric_limits<float>::infinity()).has_value());
    EXPECT_FALSE(FrameTime(start, 10, -1.0f).has_value());
}

TEST(PanelText, SpeedLabels) {
    // Codes 1, 2, 4, -2 and -4 map to text ids; 0, 3 and -1 have no label and give -1.
    const int codes[] = {1, 2, 4, -2, -4, 0, 3, -1};
    const int ids[] = {180, 61, 62, 63, 64, -1, -1, -1};
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(SpeedLabelTextId(codes[i]), ids[i]) << codes[i];
    }
}

TEST(PanelLayout, RectanglesOfTheThreeLayouts) {
    // A QRect built from two points includes both corners, so labels[1] here is 150 wide (170 to
    // 319) and 40 high (60 to 99).
    const InfoPanelGeometry small = InfoPanelLayout(Layout::Small, QSize(592, 120));
    EXPECT_EQ(small.labels[1], QRect(QPoint(170, 60), QPoint(319, 99)));
    EXPECT_EQ(small.values[2], QRect(QPoint(297, 85), QPoint(362, 107)));
    EXPECT_EQ(small.date, QRect(QPoint(209, 20), QPoint(438, 40)));
    EXPECT_EQ(small.caption, QRect(QPoint(15, 20), QPoint(174, 46)));
    EXPECT_EQ(small.speed, QRect(QPoint(457, 20), QPoint(576, 68)));
    EXPECT_EQ(small.speedNarrow, 42);
    EXPECT_EQ(small.speedDrop, 4);
    EXPECT_EQ(small.resolutionIcon, QPoint(405, 72));
    EXPECT_TRUE(small.toggles);
    EXPECT_EQ(ToggleRect(2), QRect(275, 65, 15, 15));

    // Layout::Medium, held in the variable large, has an accelFont of 15, a statusScale of 1.3 and
    // no toggles.
    const InfoPanelGeometry large = InfoPanelLayout(Layout::Medium, QSize(866, 123));
    EXPECT_EQ(large.accelFont, 15);
    EXPECT_EQ(large.labels[2], QRect(QPoint(300, 50), QPoint(449, 89)));
    EXPECT_EQ(large.values[0], QRect(QPoint(19, 90), QPoint(116, 121)));
    EXPECT_EQ(large.date, QRect(QPoint(536, 7), QPoint(865, 41)));
    EXPECT_EQ(large.caption, QRect(QPoint(330, 7), QPoint(609, 66)));
    EXPECT_EQ(large.speed, QRect(QPoint(698, 90), QPoint(845, 121)));
    EXPECT_EQ(large.speedNarrow, 60);
    EXPECT_EQ(large.speedDrop, 8);
    EXPECT_DOUBLE_EQ(large.statusScale, 1.3);
    EXPECT_FALSE(large.toggles);

    // Layout::Large is given an empty size and still returns fixed strip rectangles at the origin,
    // 28 high, with no accelBlock.
    const InfoPanelGeometry strip = InfoPanelLayout(Layout::Large, QSize());
    EXPECT_FALSE(strip.accelBlock);
    EXPECT_EQ(strip.caption, QRect(0, 0, 150, 28));
    EXPECT_EQ(strip.date, QRect(130, 0, 250, 28));
    EXPECT_EQ(strip.speed, QRect(190, 0, 220, 28));
    EXPECT_EQ(strip.speedNarrow, 40);
    EXPECT_EQ(strip.dateFont, 13);
    // StatusStripRect places the 415 by 28 strip in a 1120 by 700 window at x 545, y 674.
    EXPECT_EQ(StatusStripRect(QSize(1120, 700)), QRect(545, 674, 415, 28));
}
