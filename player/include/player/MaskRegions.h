// The rectangles of a conversion that are to be made unrecognisable, and the
// press-drag-release editing of the mask dialog's preview.
//
// Rectangles are in output pixels (picture coordinates, y downwards; right
// and bottom exclusive). Editing takes preview coordinates and scales them by
// the output width over the preview width on both axes. The interface thread
// edits while the preview run draws, so every member takes the lock.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

namespace player {

struct MaskRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const MaskRect&) const = default;
};

// The rectangle with its corners ordered (left <= right, top <= bottom).
MaskRect Ordered(const MaskRect& r);

class MaskRegions {
public:
    // previewWidth: width of the preview the edit coordinates come from;
    // outputWidth: width of the converted picture.
    explicit MaskRegions(int previewWidth = 1000, int outputWidth = 1920);

    void Press(int x, int y);
    void Drag(int x, int y);
    // Ends a drag: the ordered rectangle is appended unless it has no width
    // or no height. Without a press before it, nothing happens.
    void Release(int x, int y);
    void RemoveLast();
    void RemoveAll();
    void Set(std::vector<MaskRect> regions);

    std::vector<MaskRect> Regions() const;
    // The rectangle being dragged (ordered), if a drag is under way.
    std::optional<MaskRect> Dragged() const;

private:
    int Scale(int v) const;

    mutable std::mutex lock_;
    int previewWidth_;
    int outputWidth_;
    std::vector<MaskRect> regions_;
    MaskRect dragged_;
    bool dragging_ = false;
};

} // namespace player
