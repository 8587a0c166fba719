// The upload copy overlay's glyphs in the program's own font: each character
// the overlay uses, drawn once by Qt into a cell of the conversion's cell
// size, kept as coverage masks for the conversion engine to blend (it has
// no text layout of its own).
#pragma once

#include <player/ConvertOverlay.h>

#include <memory>

class QFont;

namespace kestrel {

// Cells of the built-in font's size (24 x 36 pixels), the glyphs centred in
// them and as tall as the font fits; antialiased edges give partial coverage.
std::shared_ptr<const player::GlyphAtlas> RenderOverlayAtlas(const QFont& font);

} // namespace kestrel
