/*
 * Maps a playback speed code to the text id of its label, with -1 meaning no label.
 */
#include "panels/InfoPanelFormat.h"

namespace kestrel {

int SpeedLabelTextId(int speedCode) {
    switch (speedCode) {
    case 1:
        return 180;
    case 2:
        return 61;
    case 4:
        return 62;
    case -2:
        return 63;
    case -4:
        return 64;
    default:
        return -1;
    }
}

} // namespace kestrel
