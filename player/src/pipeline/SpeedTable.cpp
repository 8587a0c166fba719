/*
 * Maps a speed code to a playback rate, turning the reverse codes into slow forward rates when the
 * stream cannot play backwards.
 */
#include "player/PlayerOps.h"

namespace player {

float SpeedRate(int* code, int currentCode, bool reverseCapable) {
    switch (*code) {
    case 4:
        return 4.0f;
    case 2:
        return 2.0f;
    case -2:
        return reverseCapable ? -2.0f : 0.5f;
    case -4:
        return reverseCapable ? -4.0f : 0.25f;
    // Without reverse, -1 toggles: from -2 the code becomes 1 at rate 1.0, and from 1 it becomes
    // -2 at rate 0.5.
    case -1:
        if (reverseCapable) {
            return -1.0f;
        }
        if (currentCode == -2) {
            *code = 1;
            return 1.0f;
        }
        if (currentCode == 1) {
            *code = -2;
            return 0.5f;
        }
        return 1.0f;
    default:
        return 1.0f;
    }
}

} // namespace player
