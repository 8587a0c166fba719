/*
 * Draws the data overlay (date, speed and acceleration) into planar YUV pictures.
 * ParseOverlayOptions turns a comma list into options. FrameOverlay::Prepare loads the movie's
 * sensor track and a glyph atlas once; Draw then builds each frame's text lines with OverlayLines
 * and paints them with DrawOverlay. Each line carries one ink index per character, so the
 * acceleration columns can take their own colours. DrawOverlay blends glyph coverage between a
 * background colour and those inks in the bottom-left corner of the picture.
 */
#include "player/ConvertOverlay.h"

#include "playcore/GpsSample.h"
#include "playcore/MovieProbe.h"
#include "playcore/PanelText.h"
#include "playcore/RecordingNames.h"
#include "playcore/SensorTrack.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace player {

namespace {

// Dots of a 5 x 7 glyph, one byte per row, bit 4 the leftmost dot, in the
// order of kOverlayCharacters.
using Dots = std::array<uint8_t, 7>;
// Sized from kOverlayCharacters without its terminator, so a character's glyph index is its
// position in that string.
constexpr std::array<Dots, sizeof kOverlayCharacters - 1> kDots{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
    {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}, // /
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, // :
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, // .
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}, // -
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, // G
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}, // k
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x15, 0x15}, // m
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}, // h
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // space
}};
// A cell is one dot wider and two dots taller than a 5 x 7 glyph. One dot of margin sits above the
// glyph; the rest of the space is to its right and below it.
constexpr int kCellDotsX = 6;
constexpr int kCellDotsY = 9;

// Ink 0 is the text colour, 1..3 the G columns' curve colours.
constexpr uint8_t kTextInk = 0;

// Pads on the left up to width. Longer strings are returned unchanged, not cut.
std::string RightAligned(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Keeps ink the same length as text, one entry per character, which DrawOverlay indexes by
// character position.
void Append(OverlayLine& line, const std::string& text, uint8_t ink) {
    line.text += text;
    line.ink.insert(line.ink.end(), text.size(), ink);
}

YuvColor ColorOf(const playcore::PanelRgb& c, bool bt709, bool fullRange) {
    return YuvFromRgb(c.r, c.g, c.b, bt709, fullRange);
}

// Mixes two samples by a coverage of 0..255, with rounding. For example, from 0, to 255 and a of
// 128 give (32640 + 127) / 255 = 128.
uint8_t Blend(uint8_t from, uint8_t to, unsigned a) {
    return static_cast<uint8_t>((from * (255u - a) + to * a + 127u) / 255u);
}

} // namespace

// Accepts only the items time, speed and g, in any order and repeated. An empty item (for example
// from a trailing comma) or any other word rejects the list and leaves out untouched.
bool ParseOverlayOptions(std::string_view list, OverlayOptions* out) {
    OverlayOptions o;
    bool time = false;
    bool speed = false;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        if (item == "time") {
            time = true;
        } else if (item == "speed") {
            speed = true;
        } else if (item == "g") {
            o.g = true;
        } else {
            return false;
        }
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    // Date, time and speed go together, as the dialog offers them.
    if (!time || !speed) {
        // So g on its own, or an empty list, is rejected.
        return false;
    }
    o.timeSpeed = true;
    *out = o;
    return true;
}

bool GlyphAtlas::valid() const {
    // The coverage must hold exactly one cell of bytes per overlay character.
    return cellWidth > 0 && cellHeight > 0 &&
           coverage.size() == static_cast<std::size_t>(cellWidth) *
                                  static_cast<std::size_t>(cellHeight) *
                                  (sizeof kOverlayCharacters - 1);
}

const uint8_t* GlyphAtlas::Glyph(char c) const {
    // The zero character is excluded because strchr would match the string's terminator.
    // Characters outside the set, and an invalid atlas, give null, which DrawOverlay leaves as a
    // blank cell.
    const char* at = c == '\0' ? nullptr : std::strchr(kOverlayCharacters, c);
    if (at == nullptr || !valid()) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(at - kOverlayCharacters);
    return coverage.data() +
           index * static_cast<std::size_t>(cellWidth) * static_cast<std::size_t>(cellHeight);
}

// Scales each 5 x 7 dot glyph by scale in both directions into a 6 x 9 dot cell. With scale 2 a
// cell is 12 x 18 pixels, and the dot in row 0, column 0 fills pixel rows 2 and 3, columns 0 and
// 1. A scale below 1 is raised to 1.
GlyphAtlas BuiltInGlyphAtlas(int scale) {
    GlyphAtlas atlas;
    scale = std::max(scale, 1);
    atlas.cellWidth = kCellDotsX * scale;
    atlas.cellHeight = kCellDotsY * scale;
    const std::size_t cell =
        static_cast<std::size_t>(atlas.cellWidth) * static_cast<std::size_t>(atlas.cellHeight);
    atlas.coverage.assign(cell * kDots.size(), 0);
    for (std::size_t g = 0; g < kDots.size(); ++g) {
        uint8_t* mask = atlas.coverage.data() + g * cell;
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                // Column col tests 0x10 shifted right by col, so column 0 is the leftmost dot.
                if ((kDots[g][static_cast<std::size_t>(row)] & (0x10 >> col)) == 0) {
                    continue;
                }
                // One dot of margin above the glyph.
                for (int dy = 0; dy < scale; ++dy) {
                    uint8_t* line = mask + static_cast<std::size_t>((row + 1) * scale + dy) *
                                               static_cast<std::size_t>(atlas.cellWidth);
                    std::memset(line + col * scale, 255, static_cast<std::size_t>(scale));
                }
            }
        }
    }
    return atlas;
}

std::vector<OverlayLine> OverlayLines(const playcore::SensorTrack& track, int32_t frame,
                                      const OverlayOptions& options, bool parking) {
    std::vector<OverlayLine> lines;
    if (!options.enabled()) {
        return lines;
    }
    // One accelerometer sample serves both the speed line, through its linked GPS fix, and the g
    // line. A null sample leaves both lines at their placeholders.
    const playcore::AccelSample* accel = track.SampleForFrame(frame);
    if (options.timeSpeed) {
        // The date is the first GPS fix's time advanced by frame periods. Without GPS, or without
        // a usable time, the placeholder stays.
        std::string date = playcore::kPanelDatePlaceholder;
        if (!track.gps().empty()) {
            if (const auto t =
                    playcore::FrameTime(track.gps().front().time, frame, track.framePeriodMs())) {
                date = playcore::FormatPanelDate(*t);
            }
        }
        OverlayLine line;
        Append(line, date, kTextInk);
        lines.push_back(std::move(line));

        const playcore::GpsSample* gps = accel != nullptr ? track.LinkedGps(*accel) : nullptr;
        std::string number;
        // Parking recordings never show a speed. Otherwise trailing spaces are trimmed so that
        // right-aligning to 3 places the number just before the unit.
        if (gps != nullptr && !parking) {
            if (const auto n =
                    playcore::FormatSpeedNumber(playcore::IsUsableFix(*gps), gps->speed)) {
                number = *n;
                while (!number.empty() && number.back() == ' ') {
                    number.pop_back();
                }
            }
        }
        OverlayLine speed;
        Append(speed, RightAligned(number, 3) + " km/h", kTextInk);
        lines.push_back(std::move(speed));
    }
    if (options.g) {
        OverlayLine g;
        // Three values, each right-aligned to 6 characters in ink 1 + k and joined by single
        // spaces in text ink, so the line is at least 20 characters long.
        for (int k = 0; k < 3; ++k) {
            const auto text = accel != nullptr
                                  ? playcore::FormatAccel(accel->v[static_cast<std::size_t>(k)])
                                  : std::nullopt;
            if (k > 0) {
                Append(g, " ", kTextInk);
            }
            Append(g, RightAligned(text ? *text : playcore::kPanelAccelPlaceholder, 6),
                   static_cast<uint8_t>(1 + k));
        }
        lines.push_back(std::move(g));
    }
    return lines;
}

OverlayBox OverlayBoxFor(const GlyphAtlas& atlas, const std::vector<OverlayLine>& lines,
                         int pictureHeight) {
    // The box is as wide as the longest line plus padding on both sides, and as tall as all the
    // lines. It sits kOverlayMargin from the left and bottom edges. For example, a 20-character
    // line in 12-pixel cells gives a width of 240 + 2 * kOverlayPadding.
    std::size_t chars = 0;
    for (const OverlayLine& l : lines) {
        chars = std::max(chars, l.text.size());
    }
    OverlayBox box;
    box.width = static_cast<int>(chars) * atlas.cellWidth + 2 * kOverlayPadding;
    box.height = static_cast<int>(lines.size()) * atlas.cellHeight + 2 * kOverlayPadding;
    box.x = kOverlayMargin;
    box.y = pictureHeight - kOverlayMargin - box.height;
    return box;
}

void DrawOverlay(const YuvPicture& picture, const GlyphAtlas& atlas,
                 const std::vector<OverlayLine>& lines, int topRow, bool bt709, bool fullRange) {
    if (lines.empty() || !atlas.valid()) {
        return;
    }
    const OverlayBox box = OverlayBoxFor(atlas, lines, picture.height);
    // The conversion's picture always has room; a smaller one gets nothing
    // rather than a clipped overlay.
    if (box.y < topRow || box.x + box.width > picture.width || (box.x | box.y) % 2 != 0) {
        return;
    }
    const std::size_t w = static_cast<std::size_t>(box.width);
    const std::size_t h = static_cast<std::size_t>(box.height);
    // Coverage and ink of every pixel of the box, then blended plane by plane.
    std::vector<uint8_t> cover(w * h, 0);
    std::vector<uint8_t> ink(w * h, kTextInk);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const OverlayLine& line = lines[li];
        const int top = kOverlayPadding + static_cast<int>(li) * atlas.cellHeight;
        for (std::size_t ci = 0; ci < line.text.size(); ++ci) {
            const uint8_t* glyph = atlas.Glyph(line.text[ci]);
            if (glyph == nullptr) {
                continue;
            }
            const int left = kOverlayPadding + static_cast<int>(ci) * atlas.cellWidth;
            for (int y = 0; y < atlas.cellHeight; ++y) {
                const std::size_t at =
                    static_cast<std::size_t>(top + y) * w + static_cast<std::size_t>(left);
                // Each glyph row is copied in as coverage, and the whole cell takes that
                // character's ink, so neighbouring cells never mix inks.
                std::memcpy(&cover[at],
                            glyph + static_cast<std::size_t>(y) *
                                        static_cast<std::size_t>(atlas.cellWidth),
                            static_cast<std::size_t>(atlas.cellWidth));
                std::fill_n(&ink[at], atlas.cellWidth, line.ink[ci]);
            }
        }
    }
    const YuvColor background = ColorOf(playcore::kPanelBackground, bt709, fullRange);
    const std::array<YuvColor, 4> inks{ColorOf(playcore::kPanelTextColor, bt709, fullRange),
                                       ColorOf(playcore::kPanelCurveColors[0], bt709, fullRange),
                                       ColorOf(playcore::kPanelCurveColors[1], bt709, fullRange),
                                       ColorOf(playcore::kPanelCurveColors[2], bt709, fullRange)};
    // Luma blends the background toward each pixel's ink by its coverage. Uncovered pixels get the
    // plain background, so the whole box is painted.
    for (std::size_t y = 0; y < h; ++y) {
        uint8_t* row =
            picture.plane[0] +
            static_cast<std::ptrdiff_t>(box.y + static_cast<int>(y)) * picture.stride[0] + box.x;
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            row[x] = Blend(background.y, inks[ink[i]].y, cover[i]);
        }
    }
    // Chroma: one sample per 2 x 2 pixels, covered as much as they are on
    // average, in the ink of the most covered one.
    for (std::size_t cy = 0; cy < h / 2; ++cy) {
        uint8_t* u =
            picture.plane[1] +
            static_cast<std::ptrdiff_t>(box.y / 2 + static_cast<int>(cy)) * picture.stride[1] +
            box.x / 2;
        uint8_t* v =
            picture.plane[2] +
            static_cast<std::ptrdiff_t>(box.y / 2 + static_cast<int>(cy)) * picture.stride[2] +
            box.x / 2;
        for (std::size_t cx = 0; cx < w / 2; ++cx) {
            // i is the top-left pixel of the 2 x 2 block. With coverages 255, 255, 0 and 0 the sum
            // is 510, and the chroma is blended by 127, about halfway. Because the loops use w / 2
            // and h / 2, a last odd column or row gets no chroma.
            const std::size_t i = 2 * cy * w + 2 * cx;
            const std::array<std::size_t, 4> at{i, i + 1, i + w, i + w + 1};
            unsigned sum = 0;
            std::size_t most = at[0];
            for (std::size_t k : at) {
                sum += cover[k];
                if (cover[k] > cover[most]) {
                    most = k;
                }
            }
            const YuvColor& c = inks[ink[most]];
            u[cx] = Blend(background.u, c.u, sum / 4);
            v[cx] = Blend(background.v, c.v, sum / 4);
        }
    }
}

FrameOverlay::FrameOverlay() = default;
FrameOverlay::~FrameOverlay() = default;

void FrameOverlay::Prepare(const std::string& sourcePath, const OverlayOptions& options,
                           std::shared_ptr<const GlyphAtlas> atlas) {
    options_ = options;
    if (!options_.enabled()) {
        return;
    }
    // Without a supplied atlas, the built-in one is made at kOverlayDotScale.
    atlas_ = atlas != nullptr
                 ? std::move(atlas)
                 : std::make_shared<const GlyphAtlas>(BuiltInGlyphAtlas(kOverlayDotScale));
    track_ = std::make_unique<playcore::SensorTrack>();
    // Whether the recording is a parking one is read from the trigger code in its file name; it
    // only hides the speed.
    parking_ =
        playcore::IsParkingTrigger(playcore::TriggerCode(playcore::FileNamePart(sourcePath)));
    const playcore::MovieProbeResult probe = playcore::ProbeMovie(sourcePath);
    // Without a positive frame period or a loadable track, the track is released and no frame map
    // is built.
    if (probe.framePeriodMs <= 0.0f || !track_->Load(sourcePath)) {
        track_->Release();
        return;
    }
    // The frame count is the duration divided by the frame period, truncated; for example, 60 s at
    // 33.3667 ms gives 1798.
    const auto frames = static_cast<int32_t>(static_cast<double>(probe.durationSec) * 1000.0 /
                                             static_cast<double>(probe.framePeriodMs));
    track_->BuildFrameMap(frames, probe.framePeriodMs);
}

void FrameOverlay::Draw(const YuvPicture& picture, int32_t frame, int topRow, bool bt709,
                        bool fullRange) const {
    // Does nothing until Prepare has enabled options and made a track. The lines are rebuilt from
    // the track for every frame.
    if (!enabled() || track_ == nullptr) {
        return;
    }
    DrawOverlay(picture, *atlas_, OverlayLines(*track_, frame, options_, parking_), topRow, bt709,
                fullRange);
}

} // namespace player
