/*
 * Works out where the controller pad's five 32 x 32 buttons sit in a w x h pad, which of them the
 * current display mode enables, and how far one held arrow button drags the view per step of the
 * pad's worker. For example, with w = 200 and h = 160, up sits at (84, 16), left at (31, 64),
 * right at (137, 64), down at (84, 112) and reset at (84, 64).
 */
#include "views/PadPlacement.h"

#include <player/DisplayMode.h>

namespace kestrel {

std::array<PadButtonPlace, 5> PadButtonPlaces(int w, int h) {
    return {{
        {PadUp, QPoint((w - 32) / 2, (h - 96) / 4)},
        {PadLeft, QPoint((w - (w + 12) / 2 - 32) / 2, (h - 32) / 2)},
        {PadRight, QPoint((w + (w + 12) / 2 - 32) / 2, (h - 32) / 2)},
        {PadDown, QPoint((w - 32) / 2, ((h + 32) / 2 + h - 32) / 2)},
        {PadReset, QPoint((w - 32) / 2, (h - 32) / 2)},
    }};
}

bool PadButtonEnabled(int id, int displayMode) {
    // Only the sphere mode enables reset and the up and down buttons. The panorama mode turns only
    // sideways.
    if (displayMode == player::ModeSphere) {
        return true;
    }
    if (displayMode == player::ModePanorama) {
        return id == PadLeft || id == PadRight;
    }
    return false;
}

QPoint PadDragStep(int id) {
    switch (id) {
    case PadUp:
        return QPoint(0, 30);
    case PadLeft:
        return QPoint(30, 0);
    case PadRight:
        return QPoint(-30, 0);
    case PadDown:
        return QPoint(0, -30);
    // Reset and any unknown id drag by nothing.
    default:
        break;
    }
    return QPoint(0, 0);
}

} // namespace kestrel
