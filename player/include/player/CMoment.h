// The drag and zoom record of one camera's view, shared by the movie view (UI
// thread), its fling inertia thread, the controller pad's worker and the main
// window's zoom logic. Every field is an atomic of its own: a thread may read
// an amount another has just replaced, but never a torn or undefined one.
#pragma once

#include <atomic>

namespace player {

struct CMoment {
    std::atomic<int> dragStartX{0}; // client pixels
    std::atomic<int> dragStartY{0};
    std::atomic<float> zoom{1.0f};
    std::atomic<int> accumX{0}; // accumulated drag, pixels
    std::atomic<int> accumY{0};
    std::atomic<int> velocityX{0}; // pixels per mouse message, each within -100..100
    std::atomic<int> velocityY{0};

    // Everything but the zoom factor back to 0.
    void Clear() {
        dragStartX = 0;
        dragStartY = 0;
        accumX = 0;
        accumY = 0;
        velocityX = 0;
        velocityY = 0;
    }
};

} // namespace player
