/*
 * Collects the rectangles a user drags over a preview and keeps them in output-pixel coordinates.
 * Press starts a drag, Drag moves its far corner and Release closes it, keeping the rectangle only
 * if it has area. Regions and Dragged return copies for drawing. One mutex guards every member, so
 * calls from different threads do not interleave.
 */
#include "player/MaskRegions.h"

#include <algorithm>
#include <utility>

namespace player {

// Swaps corners so that left <= right and top <= bottom: a drag from (50, 40) up and left to (10,
// 20) becomes (10, 20, 50, 40).
MaskRect Ordered(const MaskRect& r) {
    return MaskRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                    std::max(r.top, r.bottom)};
}

// A preview width of zero or less becomes 1, so Scale never divides by zero.
MaskRegions::MaskRegions(int previewWidth, int outputWidth)
    : previewWidth_(previewWidth > 0 ? previewWidth : 1), outputWidth_(outputWidth) {}

// Both axes use the width ratio, so height scales by the same factor: with preview 640 and output
// 1920, preview 101 maps to 303.
int MaskRegions::Scale(int v) const {
    // Integer arithmetic: the same preview point always gives the same pixel.
    return static_cast<int>(static_cast<long long>(v) * outputWidth_ / previewWidth_);
}

void MaskRegions::Press(int x, int y) {
    std::lock_guard guard(lock_);
    dragged_ = MaskRect{Scale(x), Scale(y), Scale(x), Scale(y)};
    dragging_ = true;
}

void MaskRegions::Drag(int x, int y) {
    std::lock_guard guard(lock_);
    if (dragging_) {
        dragged_.right = Scale(x);
        dragged_.bottom = Scale(y);
    }
}

void MaskRegions::Release(int x, int y) {
    std::lock_guard guard(lock_);
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    dragged_.right = Scale(x);
    dragged_.bottom = Scale(y);
    const MaskRect r = Ordered(dragged_);
    // A rectangle with no width or no height, such as a click without movement, is dropped.
    if (r.right > r.left && r.bottom > r.top) {
        regions_.push_back(r);
    }
    dragged_ = MaskRect{};
}

void MaskRegions::RemoveLast() {
    std::lock_guard guard(lock_);
    if (!regions_.empty()) {
        regions_.pop_back();
    }
}

void MaskRegions::RemoveAll() {
    std::lock_guard guard(lock_);
    regions_.clear();
    dragged_ = MaskRect{};
    dragging_ = false;
}

void MaskRegions::Set(std::vector<MaskRect> regions) {
    std::lock_guard guard(lock_);
    regions_ = std::move(regions);
}

std::vector<MaskRect> MaskRegions::Regions() const {
    std::lock_guard guard(lock_);
    return regions_;
}

std::optional<MaskRect> MaskRegions::Dragged() const {
    std::lock_guard guard(lock_);
    if (!dragging_) {
        return std::nullopt;
    }
    return Ordered(dragged_);
}

} // namespace player
