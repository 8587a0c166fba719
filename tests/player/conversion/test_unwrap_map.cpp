// The sampling map against an independent reading of the unwrapping: the
// grid's texture coordinates (vertex formula, linear inside each triangle)
// and bilinear sampling of a picture whose values are a known linear function
// of position, so the expected value at any point is exact.
#include "player/MovieConverter.h"
#include "player/ProjectionGeometry.h"
#include "player/UnwrapMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Plane {
    Plane(int w, int h, int padding = 64)
        : width(w), height(h), bytes(static_cast<size_t>(w) * static_cast<size_t>(h) + padding) {}
    uint8_t& at(int x, int y) { return bytes[static_cast<size_t>(y) * width + x]; }
    int width;
    int height;
    std::vector<uint8_t> bytes;
};

struct Picture {
    Picture(int w, int h, int padding = 64)
        : y(w, h, padding), u((w + 1) / 2, (h + 1) / 2, padding),
          v((w + 1) / 2, (h + 1) / 2, padding) {
        view.plane[0] = y.bytes.data();
        view.plane[1] = u.bytes.data();
        view.plane[2] = v.bytes.data();
        view.stride[0] = y.width;
        view.stride[1] = u.width;
        view.stride[2] = v.width;
        view.width = w;
        view.height = h;
    }
    Plane y, u, v;
    player::YuvPicture view;
};

// The formula as written: column k, row j of the 960 x 480 grid.
player::TexCoord Formula(double k, double j) {
    const double pi = std::numbers::pi;
    const double phi = pi * (1.0 - k / 480.0);
    const double radius = 0.572 * std::cos(pi * j / 960.0);
    return {static_cast<float>(0.5 - radius * std::sin(phi)),
            static_cast<float>(0.5 - radius * std::cos(phi))};
}

TEST(UnwrapGrid, VerticesFollowTheFormulaAndCellsInterpolateAlongTheirTriangles) {
    // At vertex positions the grid gives the formula itself.
    for (const auto& [k, j] : std::vector<std::pair<int, int>>{
             {0, 0}, {480, 240}, {960, 480}, {240, 400}, {719, 161}, {1, 479}}) {
        const player::TexCoord g = player::GridTexCoord(2.0 * k, 2.0 * j, 1920, 960);
        const player::TexCoord f = Formula(k, j);
        EXPECT_NEAR(g.u, f.u, 1e-6) << k << "," << j;
        EXPECT_NEAR(g.v, f.v, 1e-6) << k << "," << j;
    }
    // Inside a cell: the upper-left triangle holds (i, j), (i+1, j), (i, j+1);
    // the lower-right one holds (i+1, j+1) with the shared diagonal.
    const int i = 300;
    const int j = 350;
    const player::TexCoord a = Formula(i, j);
    const player::TexCoord b = Formula(i + 1, j);
    const player::TexCoord c = Formula(i, j + 1);
    const player::TexCoord d = Formula(i + 1, j + 1);
    const player::TexCoord upper = player::GridTexCoord(2.0 * i + 0.5, 2.0 * j + 0.5, 1920, 960);
    EXPECT_NEAR(upper.u, a.u + 0.25 * (b.u - a.u) + 0.25 * (c.u - a.u), 1e-6);
    const player::TexCoord lower = player::GridTexCoord(2.0 * i + 1.5, 2.0 * j + 1.5, 1920, 960);
    EXPECT_NEAR(lower.v, d.v + 0.25 * (c.v - d.v) + 0.25 * (b.v - d.v), 1e-6);
}

// Luma grows with x, chroma U with y and V with x + y, all linearly, so
// bilinear sampling returns the plane's function at the sampled point.
TEST(UnwrapMap, SamplesEveryPlaneWhereTheGridPoints) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{640, 640}, {500, 300}}) {
        Picture src(w, h);
        auto luma = [&](double px) { return 20.0 + 200.0 * px / (w - 1); };
        const int cw = (w + 1) / 2;
        const int ch = (h + 1) / 2;
        auto cu = [&](double py) { return 30.0 + 180.0 * py / (ch - 1); };
        auto cv = [&](double px, double py) {
            return 40.0 + 80.0 * (px / (cw - 1) + py / (ch - 1));
        };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                src.y.at(x, y) = static_cast<uint8_t>(std::lround(luma(x)));
            }
        }
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                src.u.at(x, y) = static_cast<uint8_t>(std::lround(cu(y)));
                src.v.at(x, y) = static_cast<uint8_t>(std::lround(cv(x, y)));
            }
        }
        Picture out(1920, 960);
        player::UnwrapMap map;
        map.Build(w, h, src.view.stride[0], src.view.stride[1], 1920, 960, 320);
        ASSERT_TRUE(map.Matches(w, h, src.view.stride[0], src.view.stride[1]));
        map.Apply(src.view, out.view, 320, 960);
        auto clampTo = [](double p, int size) { return std::clamp(p, 0.0, size - 1.0); };
        for (int y = 320; y < 960; y += 37) {
            for (int x = 0; x < 1920; x += 41) {
                const player::TexCoord t = Formula((x + 0.5) / 2.0, (y + 0.5) / 2.0);
                const double px = clampTo(t.u * w - 0.5, w);
                ASSERT_NEAR(out.y.at(x, y), luma(px), 1.6)
                    << w << "x" << h << " at " << x << "," << y;
            }
        }
        for (int cy = 160; cy < 480; cy += 23) {
            for (int cx = 0; cx < 960; cx += 29) {
                const player::TexCoord t = Formula(cx + 0.5, cy + 0.5);
                const double px = clampTo(t.u * cw - 0.5, cw);
                const double py = clampTo(t.v * ch - 0.5, ch);
                ASSERT_NEAR(out.u.at(cx, cy), cu(py), 1.6) << cx << "," << cy;
                ASSERT_NEAR(out.v.at(cx, cy), cv(px, py), 1.6) << cx << "," << cy;
            }
        }
    }
}

TEST(UnwrapMap, TinyAndOddPicturesStayInsideTheirPlanes) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 3}, {5, 3}}) {
        // A one-texel-wide plane is never read past, even without padding.
        Picture src(w, h, w == 1 ? 0 : 64);
        std::fill(src.y.bytes.begin(), src.y.bytes.end(), 77);
        std::fill(src.u.bytes.begin(), src.u.bytes.end(), 99);
        std::fill(src.v.bytes.begin(), src.v.bytes.end(), 111);
        Picture out(1920, 960);
        player::UnwrapMap map;
        map.Build(w, h, w, (w + 1) / 2, 1920, 960, 320);
        map.Apply(src.view, out.view, 320, 960);
        EXPECT_EQ(out.y.at(0, 959), 77) << w << "x" << h;
        EXPECT_EQ(out.y.at(1919, 320), 77) << w << "x" << h;
        EXPECT_EQ(out.u.at(959, 479), 99) << w << "x" << h;
        EXPECT_EQ(out.v.at(500, 200), 111) << w << "x" << h;
    }
}

} // namespace
