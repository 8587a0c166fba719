// The two test charts and the frame pictures built from them.
#include "SynthInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace synth {

namespace {

// One full turn in radians, used for the azimuth wrapping and the sector width below.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Sector hues, clockwise from the top.
constexpr Rgb kHues[8] = {
    {255, 0, 0},   // red
    {255, 128, 0}, // orange
    {255, 255, 0}, // yellow
    {0, 255, 0},   // green
    {0, 255, 255}, // cyan
    {0, 0, 255},   // blue
    {128, 0, 255}, // purple
    {255, 0, 255}, // magenta
};

// Halves a channel: 255 becomes 127.
uint8_t Half(uint8_t c) {
    return static_cast<uint8_t>(c / 2);
}
// Halves a channel and then adds k. With k = 128, 255 becomes 255 and 0 becomes 128 (pale); with k
// = 64, 255 becomes 191 and 0 becomes 64. k is at most 128, so the sum stays within 255.
uint8_t Add(uint8_t c, int k) {
    return static_cast<uint8_t>(c / 2 + k);
}

// Neighbouring rings differ strongly: pale, dark, pure, muted from the centre.
Rgb Shade(Rgb c, int ring) {
    // Any ring above 2 takes the muted shade. FisheyeRing never returns more than 3.
    switch (ring) {
    case 0:
        return {Add(c.r, 128), Add(c.g, 128), Add(c.b, 128)};
    case 1:
        return {Half(c.r), Half(c.g), Half(c.b)};
    case 2:
        return c;
    default:
        return {Add(c.r, 64), Add(c.g, 64), Add(c.b, 64)};
    }
}

constexpr Rgb kQuadrants[4] = {
    {255, 0, 0},   // top-left red
    {0, 255, 0},   // top-right green
    {0, 0, 255},   // bottom-left blue
    {255, 255, 0}, // bottom-right yellow
};

// fmod keeps the sign of its input, so a negative result is shifted by one turn: -pi/2 becomes
// 3pi/2.
double NormaliseAzimuth(double a) {
    double r = std::fmod(a, kTwoPi);
    if (r < 0) {
        r += kTwoPi;
    }
    return r;
}

} // namespace

// Returns -1 for NaN, a negative r or r > 1. Otherwise it splits the unit disk into four rings of
// equal width: r = 0.3 gives 1, and r = 1.0 would give 4, so it is clamped to 3.
int FisheyeRing(double r) {
    if (!(r >= 0.0) || r > 1.0) {
        return -1;
    }
    return std::min(3, static_cast<int>(r * 4.0));
}

// Sectors are 45 degrees wide, clockwise from the top. pi/2 (right) gives 2 (yellow). The clamp to
// 7 covers rounding just below a full turn.
int FisheyeSector(double azimuthRad) {
    const double a = NormaliseAzimuth(azimuthRad);
    return std::min(7, static_cast<int>(a / (kTwoPi / 8.0)));
}

// Outside the disk the colour is black. Inside, the sector picks the hue and the ring its shade.
Rgb FisheyeChartColor(double r, double azimuthRad) {
    const int ring = FisheyeRing(r);
    if (ring < 0) {
        return {0, 0, 0};
    }
    return Shade(kHues[FisheyeSector(azimuthRad)], ring);
}

// Rings are spaced by the angle 2*acos(r/kWheelRadiusLaw), not by radius: r = 0 gives 180 degrees,
// and r at or beyond kWheelRadiusLaw gives 0. Sectors and rings are each kWheelStepDeg wide. Their
// parity makes a checkerboard of full value and kWheelDarkValue.
Rgb FisheyeWheelColor(double r, double azimuthRad) {
    if (!(r >= 0.0) || r > 1.0) {
        return {0, 0, 0};
    }
    const double azimuthDeg = NormaliseAzimuth(azimuthRad) * 180.0 / std::numbers::pi;
    const double thetaDeg =
        2.0 * std::acos(std::min(1.0, r / kWheelRadiusLaw)) * 180.0 / std::numbers::pi;
    const int sector = static_cast<int>(azimuthDeg / kWheelStepDeg);
    const int ring = static_cast<int>(thetaDeg / kWheelStepDeg);
    const double value = (sector + ring) % 2 == 0 ? 1.0 : kWheelDarkValue;
    // Hue at full saturation: one channel at the value, one rising or
    // falling across each 60-degree span, one at 0.
    const double h = std::fmod(azimuthDeg, 360.0) / 60.0;
    // The clamp to 5 covers rounding at the top of the 0..6 range. At 90 degrees, h = 1.5, span =
    // 1 and f = 0.5, so at full value the colour is (128, 255, 0), because lround(127.5) is 128.
    const int span = std::min(5, static_cast<int>(h));
    const double f = h - span;
    auto level = [value](double x) { return static_cast<uint8_t>(std::lround(255.0 * value * x)); };
    const uint8_t full = level(1.0);
    const uint8_t rising = level(f);
    const uint8_t falling = level(1.0 - f);
    switch (span) {
    case 0:
        return {full, rising, 0};
    case 1:
        return {falling, full, 0};
    case 2:
        return {0, full, rising};
    case 3:
        return {0, falling, full};
    case 4:
        return {rising, 0, full};
    default:
        return {full, 0, falling};
    }
}

// Out-of-range coordinates are clamped to the edge.
Rgb FlatChartColor(double u, double v) {
    u = std::clamp(u, 0.0, 1.0);
    v = std::clamp(v, 0.0, 1.0);
    // Grid lines between the 6 x 6 cells, 1/200 of the size wide.
    constexpr double kHalfLine = 1.0 / 400.0;
    // Black lines lie at the five inner edges k/6, each 1/200 of the size wide, and they win over
    // the cell colours.
    for (int k = 1; k < 6; ++k) {
        const double edge = k / 6.0;
        if (std::fabs(u - edge) < kHalfLine || std::fabs(v - edge) < kHalfLine) {
            return {0, 0, 0};
        }
    }
    const int cu = std::min(5, static_cast<int>(u * 6.0));
    const int cv = std::min(5, static_cast<int>(v * 6.0));
    // Each half of the width or height picks a quadrant colour: cu >= 3 means the right side and
    // cv >= 3 the bottom side.
    const Rgb base = kQuadrants[(cv >= 3 ? 2 : 0) + (cu >= 3 ? 1 : 0)];
    // Inside each quadrant's 3x3 block, cells alternate by parity. At u = 0.6, v = 0.2: cu = 3, cv
    // = 1, so the quadrant is green, and (0+1) is odd, so the colour is dark green {0,140,0}.
    if ((cu % 3 + cv % 3) % 2 == 0) {
        return base;
    }
    // Darkens a channel to 55% with integer arithmetic: 255 becomes 140.
    auto dark = [](uint8_t c) { return static_cast<uint8_t>(c * 55 / 100); };
    return {dark(base.r), dark(base.g), dark(base.b)};
}

namespace detail {

// The rear camera gets the flat chart, sampled at pixel centres over the whole picture. Any other
// camera gets a disk centred in the picture, with a radius of half its shorter side. Pixels
// outside the disk are set to 0xFF000000u.
void RenderChart(Camera camera, int width, int height, uint32_t* pixels, FisheyeChart chart) {
    const size_t w = static_cast<size_t>(width);
    if (camera == Camera::Rear) {
        for (int y = 0; y < height; ++y) {
            const double v = (y + 0.5) / height;
            for (int x = 0; x < width; ++x) {
                pixels[static_cast<size_t>(y) * w + static_cast<size_t>(x)] =
                    Pack(FlatChartColor((x + 0.5) / width, v));
            }
        }
        return;
    }
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double radius = std::min(width, height) / 2.0;
    for (int y = 0; y < height; ++y) {
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx;
            const double r = std::sqrt(dx * dx + dy * dy) / radius;
            // atan2(dx, -dy): 0 towards the top edge, growing clockwise on screen.
            const double azimuth = std::atan2(dx, -dy);
            const Rgb c = chart == FisheyeChart::Wheel ? FisheyeWheelColor(r, azimuth)
                                                       : FisheyeChartColor(r, azimuth);
            pixels[static_cast<size_t>(y) * w + static_cast<size_t>(x)] =
                r > 1.0 ? 0xFF000000u : Pack(c);
        }
    }
    if (chart == FisheyeChart::Wheel) {
        return;
    }
    // Sector numbers in the outer ring, 9 degrees past each sector's start.
    const int scale = std::max(1, static_cast<int>(std::lround(2.0 * radius * 0.05 / 7.0)));
    for (int s = 0; s < 8; ++s) {
        const double a = (s * 45.0 + 9.0) * std::numbers::pi / 180.0;
        // 0.875 of the radius is the middle of the outer ring, which spans 0.75..1, so each digit
        // sits inside its sector's outer band.
        const double px = cx + std::sin(a) * 0.875 * radius;
        const double py = cy - std::cos(a) * 0.875 * radius;
        const char text[2] = {static_cast<char>('0' + s), '\0'};
        DrawText(pixels, width, height, static_cast<int>(px) - TextWidth(1, scale) / 2,
                 static_cast<int>(py) - 7 * scale / 2, scale, text, 0xFF000000u);
    }
}

// Draws a white box from LayoutFor, then one black cell for each cell CodeCells(index) marks, then
// the index in decimal, centred in the box.
void RenderCode(int width, int height, int index, uint32_t* pixels) {
    const CodeLayout l = LayoutFor(width, height);
    const size_t w = static_cast<size_t>(width);
    // Clips the rectangle to the picture. std::max(x0, x1) keeps the fill range from running
    // backwards when the rectangle lies wholly left of the picture.
    auto fill = [&](int x0, int y0, int x1, int y1, uint32_t colour) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width);
        y1 = std::min(y1, height);
        for (int y = y0; y < y1; ++y) {
            std::fill(pixels + static_cast<size_t>(y) * w + static_cast<size_t>(x0),
                      pixels + static_cast<size_t>(y) * w + static_cast<size_t>(std::max(x0, x1)),
                      colour);
        }
    };
    fill(l.box.x, l.box.y, l.box.x + l.box.width, l.box.y + l.box.height, 0xFFFFFFFFu);
    const auto cells = CodeCells(index);
    for (int k = 0; k < kCodeCells; ++k) {
        if (cells[static_cast<size_t>(k)]) {
            fill(l.codeX + k * l.cell, l.codeY, l.codeX + (k + 1) * l.cell, l.codeY + l.codeHeight,
                 0xFF000000u);
        }
    }
    char text[16];
    // 16 characters hold any int in decimal, sign included, and n is the digit count used to
    // centre the text.
    const int n = std::snprintf(text, sizeof text, "%d", index);
    DrawText(pixels, width, height, l.box.x + (l.box.width - TextWidth(n, l.textScale)) / 2,
             l.textY, l.textScale, text, 0xFF000000u);
}

} // namespace detail

// Does nothing for a non-positive size or a null buffer. The chart is drawn first, so the code box
// covers it.
void RenderFrame(Camera camera, int width, int height, int index, uint32_t* pixels) {
    if (width <= 0 || height <= 0 || pixels == nullptr) {
        return;
    }
    detail::RenderChart(camera, width, height, pixels);
    detail::RenderCode(width, height, index, pixels);
}

} // namespace synth
