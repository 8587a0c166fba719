// Where the information panel draws what, in each of the main window's
// layouts: beside the video (small), the large panel (medium), the status
// strip at the foot of the main window (large). Rectangles are panel client
// pixels; for the large layout they are pixels of the
// strip, whose own place in the main window StatusStripRect gives.
#pragma once

#include "shell/MainLayout.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

namespace kestrel {

struct InfoPanelGeometry {
    bool accelBlock = false; // the small and medium layouts show the three values
    int accelFont = 22;      // nominal points of the values
    int labelFont = 22;      // nominal points of the column labels
    std::array<QRect, 3> labels;
    std::array<QRect, 3> values;
    // The room a value may take when it is wider than its rectangle: from
    // the column's left edge to the rectangle's right edge.
    std::array<QRect, 3> valueRoom;
    QRect date;
    int dateFont = 22;
    QRect caption;
    int captionFont = 10;
    QRect speed;
    int speedFont = 17;
    int speedNarrow = 0; // a: the number's rectangle ends this much earlier
    int speedDrop = 0;   // b: the unit's rectangle lies this much lower
    bool icons = false;
    QPoint resolutionIcon;
    QPoint statusColumn; // left of the 60-pixel column the status icon is centred in
    QPoint gpsIcon;
    double statusScale = 1.0; // status-letter and GPS icons
    bool toggles = false;
};

InfoPanelGeometry InfoPanelLayout(Layout layout, QSize client);

// The status strip in the main window's client area: from x 545, 28 pixels
// high ending 2 pixels below the client's bottom, up to 160 pixels before
// its right edge.
QRect StatusStripRect(QSize mainClient);

// The three toggle buttons of the small layout: 15 x 15 at (15, 65), (145, 65), (275, 65).
QRect ToggleRect(int index);

} // namespace kestrel
