// The upload copy's overlay: the date and time of each frame, the vehicle
// speed and, on request, the three G values, written into the lower left of
// the panorama (below the black band) in the information panel's texts,
// placeholders and colours. Glyphs come from a pre-rendered atlas of
// coverage masks, so a frame costs a few thousand blended pixels and no text
// layout; the viewer renders the atlas once in the program's font, the
// command line uses the built-in pixel font.
#pragma once

#include "player/YuvPicture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace playcore {
class SensorTrack;
}

namespace player {

struct OverlayOptions {
    bool timeSpeed = false; // date, time and speed
    bool g = false;         // the three G values as well
    bool enabled() const { return timeSpeed || g; }
};

// "time,speed" or "time,speed,g" (any order; "g" alone is refused). False
// for an unknown or missing item.
bool ParseOverlayOptions(std::string_view list, OverlayOptions* out);

// The characters every overlay text is made of.
inline constexpr char kOverlayCharacters[] = "0123456789/:.-Gkmh ";

// Coverage masks (0 = background, 255 = ink) of equal cells, one per
// character of kOverlayCharacters in that order: the texts are laid out in
// whole cells, so equal-width digits keep the fields in place.
struct GlyphAtlas {
    int cellWidth = 0;
    int cellHeight = 0;
    std::vector<uint8_t> coverage;

    bool valid() const;
    // The mask of `c`, cellWidth x cellHeight bytes; null for a character
    // the atlas does not hold.
    const uint8_t* Glyph(char c) const;
};

// The atlas of the built-in 5 x 7 pixel font, each dot `scale` x `scale`
// pixels in a cell of 6 x 9 dots (a dot of spacing right and below).
GlyphAtlas BuiltInGlyphAtlas(int scale);
// The scale the command line uses: cells of 24 x 36 pixels, legible at
// 1920 x 960 and after a video site's re-encode.
inline constexpr int kOverlayDotScale = 4;

// One line of the overlay, with the colour of each character (an index into
// OverlayPalette's inks).
struct OverlayLine {
    std::string text;
    std::vector<uint8_t> ink;
};

// The overlay's lines for one frame, from a sensor track whose frame map is
// built: the panel's date of the frame (start time plus frame x period) or
// its placeholder when the track has no GPS samples; the speed as the panel
// shows it (no number without a usable fix, nor in a parking recording,
// `parking`); the G values of the frame's sample (the panel's placeholder
// without one).
std::vector<OverlayLine> OverlayLines(const playcore::SensorTrack& track, int32_t frame,
                                      const OverlayOptions& options, bool parking = false);

// Where the overlay goes in a picture of the conversion's size: its box's
// left and bottom edges, in pixels from the picture's lower left corner.
inline constexpr int kOverlayMargin = 16;
inline constexpr int kOverlayPadding = 8;

// Draws the lines lower left: a box in the panel's background colour, the
// glyphs blended in by their coverage in the panel's text colours (white;
// the G values in the graph's curve colours). Lines that would reach above
// `topRow` (the band) are left out.
void DrawOverlay(const YuvPicture& picture, const GlyphAtlas& atlas,
                 const std::vector<OverlayLine>& lines, int topRow, bool bt709, bool fullRange);

// The box DrawOverlay fills for `lines` in a picture `width` x `height`.
struct OverlayBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
OverlayBox OverlayBoxFor(const GlyphAtlas& atlas, const std::vector<OverlayLine>& lines,
                         int pictureHeight);

// The overlay of one conversion run: the recording's sensor track mapped
// onto its frames as the player maps it (the probe's frame period and
// duration), and the atlas. A recording without a readable sensor box gets
// the placeholders on every frame. Draw is called from one thread.
class FrameOverlay {
public:
    FrameOverlay();
    ~FrameOverlay();
    FrameOverlay(const FrameOverlay&) = delete;
    FrameOverlay& operator=(const FrameOverlay&) = delete;

    // `atlas` null: the built-in font at kOverlayDotScale.
    void Prepare(const std::string& sourcePath, const OverlayOptions& options,
                 std::shared_ptr<const GlyphAtlas> atlas);
    bool enabled() const { return options_.enabled(); }
    // Draws frame `frame`'s values (0-based, presentation order).
    void Draw(const YuvPicture& picture, int32_t frame, int topRow, bool bt709,
              bool fullRange) const;

private:
    OverlayOptions options_;
    std::shared_ptr<const GlyphAtlas> atlas_;
    std::unique_ptr<playcore::SensorTrack> track_;
    bool parking_ = false; // the file name's trigger is a parking one
};

} // namespace player
