#include "views/PlayerCamera.h"

namespace kestrel {

bool PlayerCamera::DragBy(int dx, int dy) {
    const float recorded = moment_.zoom.load();
    const float zoom = recorded > 0.0f ? recorded : 1.0f;
    // Mouse, fling and pad drags turn along their larger axis only.
    return player::DragView(*this, moment_, zoom, clientHeight_.load(), true, dx, dy);
}

void PlayerCamera::RefreshViewParameters(int displayMode, int width, int height, bool keepAspect) {
    clientHeight_ = height;
    player::RefreshViewParameters(*this, displayMode, width, height, keepAspect);
}

void PlayerCamera::ApplyZoom(const ZoomRequest& r, player::CMoment& moment) {
    player::ViewZoomStep step;
    step.displayMode = r.displayMode;
    step.clientWidth = r.clientWidth;
    step.clientHeight = r.clientHeight;
    step.clickX = r.clickX;
    step.clickY = r.clickY;
    step.zoom = r.zoom;
    step.fullScreen = r.fullScreen;
    step.keepAspect = r.keepAspect;
    // The flat view zooms in two dimensions around the clicked point.
    step.applyFlatZoom = [this, &r] { ops_.SetZoomPan(ctx_, r.clickX, r.clickY, 0, 0, r.zoom, 1); };
    player::ApplyViewZoom(*this, moment, step);
}

} // namespace kestrel
