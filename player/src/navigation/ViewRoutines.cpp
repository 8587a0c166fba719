/*
 * Drives a ViewContext from pointer input. DragView converts a pixel movement into turns at the
 * current zoom and forwards it. RefreshViewParameters passes the window size on. ApplyViewZoom
 * sets a new zoom and shifts the view by the click's distance from the centre, scaled by the
 * relative zoom change. The last zoom applied is kept in the CMoment record: ApplyViewZoom
 * compares it with the new zoom, and DragView clears the record when a drag ends without
 * horizontal movement.
 */
#include "player/ViewRoutines.h"

#include "player/DisplayMode.h"

#include <cmath>

namespace player {

bool DragView(ViewContext& ctx, CMoment& moment, float zoom, int clientHeight, bool dominantAxis,
              int dx, int dy) {
    if (clientHeight <= 0 || zoom <= 0.0f) {
        return false; // such a view receives no input
    }
    // Turns per pixel: the vertical field of view over the view's height.
    const float e = 60.0f / zoom / 360.0f / static_cast<float>(clientHeight);
    // Example: zoom 2 in a 600-pixel view gives 60/2/360/600, about 0.000139 turns per pixel, so a
    // 100-pixel move is about 0.0139 turns, or 5 degrees.
    float h = static_cast<float>(dx) * e;
    float v = static_cast<float>(dy) * e;
    const bool moved = h != 0.0f || v != 0.0f;
    // Only the larger component survives; on a tie the horizontal one is kept.
    if (dominantAxis) {
        if (std::fabs(v) > std::fabs(h)) {
            h = 0.0f;
        } else {
            v = 0.0f;
        }
    }
    const bool usable = ctx.Usable();
    bool result = false;
    int dragged = 0;
    if (usable) {
        dragged = ctx.Drag(h, v, zoom);
        result = dragged != 0;
    }
    // When the context is unusable or refused the drag, a move with no horizontal part ends the
    // drag: the moment is cleared and EndDrag runs. A move with a horizontal part still reports
    // true.
    if (!usable || dragged == 0) {
        if (h == 0.0f) {
            moment.Clear();
            if (usable) {
                ctx.EndDrag();
            }
            result = false;
        } else {
            result = true;
        }
    }
    // A repaint is requested only when the pointer actually moved.
    if (usable && moved) {
        if (IsAtRest(ctx.PlayState())) {
            ctx.Repaint(); // a still frame is drawn again with the new view
        }
    }
    return result;
}

void RefreshViewParameters(ViewContext& ctx, int displayMode, int clientWidth, int clientHeight,
                           bool keepAspect) {
    if (!ctx.Usable()) {
        return;
    }
    ctx.SetAspect(clientWidth, clientHeight);
    // Keep-aspect applies only to the split and full-frame modes; other modes receive only the
    // size.
    if (displayMode == ModeSplit || displayMode == ModeFullFrame) {
        ctx.SetKeepAspect(keepAspect);
    }
}

void ApplyViewZoom(ViewContext& ctx, CMoment& moment, const ViewZoomStep& step) {
    const float newZoom = step.zoom;
    // The new zoom is published before any mode work. publishZoom and applyFlatZoom are optional
    // and are skipped when empty.
    if (step.publishZoom) {
        step.publishZoom(newZoom);
    }
    bool keepVertical = true;
    // Split refreshes nothing, and full frame refreshes only outside full screen. An unknown mode
    // returns before the moment or the view is touched.
    switch (step.displayMode) {
    case ModeSplit:
        break;
    case ModeFullFrame:
        if (!step.fullScreen) {
            RefreshViewParameters(ctx, step.displayMode, step.clientWidth, step.clientHeight,
                                  step.keepAspect);
        }
        break;
    case ModeSphere:
        RefreshViewParameters(ctx, step.displayMode, step.clientWidth, step.clientHeight,
                              step.keepAspect);
        break;
    case ModePanorama:
        RefreshViewParameters(ctx, step.displayMode, step.clientWidth, step.clientHeight,
                              step.keepAspect);
        // The truncating cast makes any zoom from 1.0 up to just below 2.0 count as 1 here.
        if (static_cast<int>(newZoom) == 1) {
            keepVertical = false; // the panorama's band does not move at zoom 1
        }
        break;
    case ModeFlat:
        if (step.applyFlatZoom) {
            step.applyFlatZoom();
        }
        break;
    default:
        return;
    }
    const float oldZoom = moment.zoom;
    moment.zoom = newZoom;
    // A record that never held a zoom counts as 1x.
    const float f = (newZoom - oldZoom) / (oldZoom != 0.0f ? oldZoom : 1.0f);
    const int dx = static_cast<int>(static_cast<float>(step.clientWidth / 2 - step.clickX) * f);
    const int dy =
        keepVertical ? static_cast<int>(static_cast<float>(step.clientHeight / 2 - step.clickY) * f)
                     : 0;
    // The shift is applied as a single drag at the new zoom and then closed with EndDrag, so for
    // the sphere the base rotation takes it in.
    DragView(ctx, moment, newZoom, step.clientHeight, false, dx, dy);
    if (ctx.Usable()) {
        ctx.EndDrag();
    }
}

} // namespace player
