// Pixelation, band and preview frames on a picture with a distinct value in
// every sample, so any sample changed where it must not be shows.
#include "player/MovieConverter.h"
#include "player/PictureRetouch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds a 1920 × 960 4:2:0 picture whose strides equal the plane widths. Luma is i · 7 + row · 3
// mod 256, so neighbouring samples and rows differ. For example, (1, 0) is 7 and (0, 1) is 13443
// mod 256 = 131.
struct Canvas {
    Canvas() : y(1920 * 960), u(960 * 480), v(960 * 480) {
        for (size_t i = 0; i < y.size(); ++i) {
            y[i] = static_cast<uint8_t>(i * 7 + i / 1920 * 3);
        }
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = static_cast<uint8_t>(i * 5 + 1);
            v[i] = static_cast<uint8_t>(i * 3 + 2);
        }
        view.plane[0] = y.data();
        view.plane[1] = u.data();
        view.plane[2] = v.data();
        view.stride[0] = 1920;
        view.stride[1] = 960;
        view.stride[2] = 960;
        view.width = 1920;
        view.height = 960;
    }
    uint8_t Y(int x, int yy) const { return y[static_cast<size_t>(yy) * 1920 + x]; }
    uint8_t U(int x, int yy) const { return u[static_cast<size_t>(yy) * 960 + x]; }
    std::vector<uint8_t> y, u, v;
    player::YuvPicture view;
};

TEST(Pixelate, CellsAreConstantAndNothingOutsideThemChanges) {
    struct Case {
        const char* name;
        player::MaskRect region;
    };
    // Reversed corners must act like the ordered rectangle. Regions partly outside the picture are
    // clipped. Rows inside the band, below kConvertBandRows, must stay untouched.
    const Case cases[] = {
        {"inside", {100, 400, 145, 436}},
        {"reversed corners", {145, 436, 100, 400}},
        {"touching the right and bottom edges", {1900, 940, 1920, 960}},
        {"partly left of and below the picture", {-20, 950, 30, 1000}},
        {"reaching into the band", {500, 300, 530, 340}},
        {"wholly in the band", {10, 10, 300, 200}},
    };
    for (const Case& c : cases) {
        Canvas before;
        Canvas after;
        // Pixelate is told the band height, and r is the ordered rectangle the expectation is
        // built from.
        player::Pixelate(after.view, c.region, player::kConvertBandRows);
        const player::MaskRect r = player::Ordered(c.region);
        // The cells, clipped to the picture below the band.
        auto cellOf = [&](int x, int y, int* cx, int* cy) {
            if (x < r.left || y < r.top) {
                return false;
            }
            *cx = (x - r.left) / player::kPixelCell;
            *cy = (y - r.top) / player::kPixelCell;
            return r.left + *cx * player::kPixelCell < r.right &&
                   r.top + *cy * player::kPixelCell < r.bottom && y >= player::kConvertBandRows;
        };
        long sum[300][300] = {};
        int count[300][300] = {};
        for (int y = 0; y < 960; ++y) {
            for (int x = 0; x < 1920; ++x) {
                int cx = 0;
                int cy = 0;
                // A sample outside every cell must be unchanged. One inside adds to its cell's sum
                // for the mean.
                if (!cellOf(x, y, &cx, &cy)) {
                    ASSERT_EQ(after.Y(x, y), before.Y(x, y)) << c.name << " at " << x << "," << y;
                    continue;
                }
                sum[cy][cx] += before.Y(x, y);
                ++count[cy][cx];
            }
        }
        for (int y = 0; y < 960; ++y) {
            for (int x = 0; x < 1920; ++x) {
                int cx = 0;
                int cy = 0;
                if (cellOf(x, y, &cx, &cy)) {
                    // The mean rounds half up. For example, a sum of 10 over 4 samples gives (10 +
                    // 2) / 4 = 3.
                    const long mean = (sum[cy][cx] + count[cy][cx] / 2) / count[cy][cx];
                    ASSERT_EQ(after.Y(x, y), mean) << c.name << " at " << x << "," << y;
                }
            }
        }
        // Chroma: samples whose block starts in a cell are flattened with it;
        // every other sample is as it was.
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 960; ++x) {
                int cx = 0;
                int cy = 0;
                // Chroma sample (x, y) covers luma (2x, 2y) to (2x + 1, 2y + 1), and belongs to
                // the cell holding its top-left luma.
                if (!cellOf(2 * x, 2 * y, &cx, &cy)) {
                    ASSERT_EQ(after.U(x, y), before.U(x, y))
                        << c.name << " chroma " << x << "," << y;
                } else {
                    int ox = 0;
                    int oy = 0;
                    // The cell's first column and row, clipped to the picture and the band, name
                    // one chroma sample. Every chroma sample of the cell must equal it, and
                    // ASSERT_TRUE checks that the named point lies in a cell at all.
                    const int first = r.left + cx * player::kPixelCell;
                    const int firstRow =
                        std::max(r.top + cy * player::kPixelCell, player::kConvertBandRows);
                    ASSERT_TRUE(cellOf(std::max(first, 0) + 1, firstRow + 1, &ox, &oy) ||
                                cellOf(std::max(first, 0), firstRow, &ox, &oy));
                    ASSERT_EQ(after.U(x, y),
                              after.U((std::max(first, 0) + 1) / 2, (firstRow + 1) / 2))
                        << c.name << " chroma " << x << "," << y;
                }
            }
        }
    }
}

TEST(Retouch, BandCoversTheTopRowsAndFramesStayInsideTheirRegion) {
    Canvas before;
    Canvas c;
    // Black comes out as 16 and 128, the limited-range values, with these flags.
    const player::YuvColor black = player::YuvFromRgb(0, 0, 0, true, false);
    EXPECT_EQ(black.y, 16);
    EXPECT_EQ(black.u, 128);
    // The band covers luma rows 0–319 and chroma rows 0–159. Row 320 and chroma row 160 keep their
    // values.
    player::FillBand(c.view, player::kConvertBandRows, black);
    EXPECT_EQ(c.Y(1919, 319), 16);
    EXPECT_EQ(c.U(959, 159), 128);
    EXPECT_EQ(c.Y(0, 320), before.Y(0, 320));
    EXPECT_EQ(c.U(0, 160), before.U(0, 160));

    const player::YuvColor red = player::YuvFromRgb(255, 0, 0, true, false);
    EXPECT_EQ(red.y, 63);
    EXPECT_EQ(red.v, 240);
    // A 2-pixel frame lies inside the rectangle, whose right and bottom edges are exclusive.
    // Column 1099 and row 599 are framed, column 1100 is not.
    player::FrameRegion(c.view, {1000, 500, 1100, 600}, 2, red);
    EXPECT_EQ(c.Y(1000, 500), 63);
    EXPECT_EQ(c.Y(1001, 550), 63);
    EXPECT_EQ(c.Y(1099, 599), 63);
    EXPECT_EQ(c.Y(1050, 550), before.Y(1050, 550)); // inside stays
    EXPECT_EQ(c.Y(999, 550), before.Y(999, 550));   // outside stays
    EXPECT_EQ(c.Y(1100, 550), before.Y(1100, 550));
    player::FrameRegion(c.view, {1910, 950, 1930, 970}, 2, red); // clipped, no crash
    EXPECT_EQ(c.Y(1919, 950), 63);
}

} // namespace
