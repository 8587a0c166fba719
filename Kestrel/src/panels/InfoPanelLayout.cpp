/*
 * Gives the information panel's geometry for each layout. Most rectangles are fixed pixel
 * positions; only the small layout's date follows the client width. Anything a layout does not set
 * keeps the struct's defaults.
 */
#include "panels/InfoPanelLayout.h"

namespace kestrel {

namespace {

// A rectangle from its left, top, right and bottom edges (right and bottom
// exclusive, as the layouts give them).
QRect Edges(int l, int t, int r, int b) {
    // The right and bottom edges are exclusive, so Edges(40, 60, 190, 100) becomes QRect(40, 60,
    // 150, 40).
    return QRect(l, t, r - l, b - t);
}

} // namespace

InfoPanelGeometry InfoPanelLayout(Layout layout, QSize client) {
    InfoPanelGeometry g;
    switch (layout) {
    case Layout::Small:
        g.accelBlock = true;
        g.accelFont = 22;
        // The labels sit above the values, which the large font fills.
        g.labelFont = 10;
        // The three columns repeat every 130 pixels. For k = 2 the label spans x 300..450 and the
        // value spans 297..363.
        for (int k = 0; k < 3; ++k) {
            g.labels[static_cast<size_t>(k)] = Edges(40 + 130 * k, 60, 190 + 130 * k, 100);
            g.values[static_cast<size_t>(k)] = Edges(37 + 130 * k, 85, 103 + 130 * k, 108);
            // The room starts 22 pixels left of the value rectangle and keeps its right edge.
            g.valueRoom[static_cast<size_t>(k)] = Edges(15 + 130 * k, 85, 103 + 130 * k, 108);
        }
        // Anchored to the right edge. With a client 800 wide, the date spans x 417..647.
        g.date = Edges(client.width() - 383, 20, client.width() - 153, 41);
        g.dateFont = 22;
        g.caption = Edges(15, 20, 175, 47);
        g.captionFont = 10;
        g.speed = Edges(457, 20, 577, 69);
        g.speedFont = 17;
        g.speedNarrow = 42;
        g.speedDrop = 4;
        g.icons = true;
        g.resolutionIcon = QPoint(405, 72);
        g.statusColumn = QPoint(470, 72);
        g.gpsIcon = QPoint(535, 72);
        g.statusScale = 1.0;
        // Only the small layout shows the toggles; the medium layout leaves them off.
        g.toggles = true;
        break;
    case Layout::Medium:
        g.accelBlock = true;
        g.accelFont = 15;
        g.labelFont = 15;
        for (int k = 0; k < 3; ++k) {
            g.labels[static_cast<size_t>(k)] = Edges(20 + 140 * k, 50, 170 + 140 * k, 90);
            g.values[static_cast<size_t>(k)] = Edges(19 + 140 * k, 90, 117 + 140 * k, 122);
            g.valueRoom[static_cast<size_t>(k)] = Edges(19 + 140 * k, 90, 117 + 140 * k, 122);
        }
        g.date = Edges(536, 7, 866, 42);
        g.dateFont = 22;
        g.caption = Edges(330, 7, 610, 67);
        g.captionFont = 10;
        g.speed = Edges(698, 90, 846, 122);
        g.speedFont = 12;
        g.speedNarrow = 60;
        g.speedDrop = 8;
        g.icons = true;
        g.resolutionIcon = QPoint(434, 76);
        g.statusColumn = QPoint(490, 76);
        g.gpsIcon = QPoint(556, 76);
        g.statusScale = 1.3;
        break;
    // Every text shares one 28-pixel row of the strip. The value block, icons and toggles stay off
    // here.
    case Layout::Large: {
        const int top = 0;
        const int bottom = 28;
        g.caption = Edges(0, top, 150, bottom);
        g.captionFont = 13;
        g.date = Edges(130, top, 380, bottom);
        g.dateFont = 13;
        g.speed = Edges(190, top, 410, bottom);
        g.speedFont = 13;
        g.speedNarrow = 40;
        g.speedDrop = 0;
        break;
    }
    }
    return g;
}

QRect StatusStripRect(QSize mainClient) {
    const int left = 545;
    // The strip ends 2 pixels below the client's bottom. With a client of 1000 x 700 it spans x
    // 545..840 and y 674..702.
    const int bottom = mainClient.height() + 2;
    return Edges(left, bottom - 28, mainClient.width() - 160, bottom);
}

QRect ToggleRect(int index) {
    // Columns 130 apart, so index 2 gives (275, 65).
    return QRect(15 + 130 * index, 65, 15, 15);
}

} // namespace kestrel
