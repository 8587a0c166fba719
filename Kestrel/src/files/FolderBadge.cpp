#include "files/FolderBadge.h"

#include <QPainter>

namespace kestrel {

namespace {

// The quarter of the tile a badge covers, in tile coordinates.
QRect BadgeQuarter(uint32_t bit) {
    constexpr int h = FolderBadge::kTile / 2;
    switch (bit) {
    case 0x04:
        return QRect(0, 0, h, h);
    case 0x08:
        return QRect(h, 0, h, h);
    case 0x02:
        return QRect(0, h, h, h);
    case 0x10:
        return QRect(h, h, h, h);
    default:
        // Speed-device and radar recordings are never listed; were they, a
        // centre mark would show them.
        return QRect(h - 2, h - 2, 4, 4);
    }
}

} // namespace

QColor FolderBadge::TileColour() {
    return QColor(0x6E, 0x78, 0x88);
}

QColor FolderBadge::BadgeColour(uint32_t bit) {
    switch (bit) {
    case 0x04:
        return QColor(0xE0, 0x3C, 0x31); // impact
    case 0x02:
        return QColor(0x2F, 0x8F, 0xE8); // manual
    case 0x08:
        return QColor(0x3C, 0xB0, 0x5A); // parking
    case 0x10:
        return QColor(0xB0, 0x4C, 0xD8); // parking impact
    case 0x20:
        return QColor(0xF0, 0xA0, 0x20);
    case 0x40:
        return QColor(0xF0, 0xE0, 0x40);
    default:
        return TileColour();
    }
}

QImage FolderBadge::Compose(uint32_t bits) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(kTileOffset, kTileOffset);
    // Base tile: a framed square that reads as "recordings here".
    p.fillRect(QRect(0, 0, kTile, kTile), TileColour());
    p.setPen(QColor(0xD8, 0xDC, 0xE4));
    p.drawRect(QRect(0, 0, kTile - 1, kTile - 1));
    for (const uint32_t bit : {0x02u, 0x04u, 0x08u, 0x10u, 0x20u, 0x40u}) {
        if ((bits & bit) != 0) {
            p.fillRect(BadgeQuarter(bit), BadgeColour(bit));
        }
    }
    return image;
}

} // namespace kestrel
