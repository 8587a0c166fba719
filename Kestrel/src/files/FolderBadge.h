// The trigger icon of a folder in the tree: a 14 x 14 base tile and, for each
// trigger bit of the folder's recordings, a badge filling one quarter of it
// (0x04 impact top left, 0x08 parking top right, 0x02 manual bottom left,
// 0x10 parking impact bottom right). Drawn from our own artwork.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>

namespace kestrel {

class FolderBadge {
public:
    static constexpr int kTile = 14;
    // The composed image: 20 x 26, transparent where nothing is drawn, the
    // tile at (4, 4).
    static constexpr int kWidth = 20;
    static constexpr int kHeight = 26;
    static constexpr int kTileOffset = 4;

    // The base tile alone (continuous recordings only) or with the badges of
    // the set bits, drawn in the order 0x02, 0x04, 0x08, 0x10, 0x20, 0x40.
    static QImage Compose(uint32_t bits);

    // The colour a badge shows; the base tile's colour for 0 / unknown bits.
    static QColor BadgeColour(uint32_t bit);
    static QColor TileColour();
};

} // namespace kestrel
