/*
 * Keeps the view parameters for the split, full-frame, sphere and panorama modes of a projected
 * picture, and turns pointer drags into camera updates. Load and Save copy this state to and from
 * a ViewState record, and the constructor loads a default record. Drag dispatches on the current
 * model mode. Every drag, flip, reset and aspect change is ignored while drawing is disabled, and
 * SetMode enables drawing only for model modes. EndDrag closes a drag, and for the sphere it folds
 * the current rotation into the base one.
 */
#include "player/ViewNavigator.h"

#include "player/DisplayMode.h"
#include "player/SphereNavigation.h"

namespace player {

ViewNavigator::ViewNavigator() {
    // Every field, including the sphere's matrix, is initialised from a default-constructed
    // record.
    Load(ViewState{});
}

void ViewNavigator::Load(const ViewState& s) {
    drawingEnabled_ = s.drawingEnabled;
    aspect_ = s.aspect;
    modelMode_ = s.modelMode;
    sphereUpSign_ = s.sphereUpSign;
    sphereA_ = s.sphereA;
    sphereB_ = s.sphereB;
    testDirections_ = s.testDirections;
    panorama_ = s.panorama;
    fullFrame_ = s.fullFrame;
    split_ = s.split;
    // Save writes back everything that Load reads except this zoom, so each Load starts the sphere
    // at 1x.
    sphereZoom_ = 1.0f; // the sphere's zoom is not carried between files
    // The matrix is rebuilt from the loaded rotation, so it agrees with that rotation whatever
    // matrix the record held.
    sphereA_.matrix = RotationMatrix(sphereA_.current);
}

void ViewNavigator::Save(ViewState& s) const {
    s.drawingEnabled = drawingEnabled_;
    s.aspect = aspect_;
    s.modelMode = modelMode_;
    s.sphereUpSign = sphereUpSign_;
    s.sphereA = sphereA_;
    s.sphereB = sphereB_;
    s.testDirections = testDirections_;
    s.panorama = panorama_;
    s.fullFrame = fullFrame_;
    s.split = split_;
}

void ViewNavigator::SetMode(int mode) {
    modelMode_ = mode;
    // Drawing is enabled only in model modes; in any other mode the navigator does nothing.
    drawingEnabled_ = IsModelMode(mode) ? 1 : 0;
}

void ViewNavigator::SetAspect(int width, int height) {
    // A view without height has no aspect; keeping the previous one avoids an
    // infinite or undefined projection.
    if (!DrawingEnabled() || !IsModelMode(modelMode_) || width <= 0 || height <= 0) {
        return;
    }
    // Example: a 1920 by 1080 view gives an aspect of about 1.778.
    aspect_ = static_cast<float>(width) / static_cast<float>(height);
}

// z is an absolute zoom, not a step. The result is 1 when drawing is off or the mode has no
// handler.
int ViewNavigator::Drag(float h, float v, float z) {
    if (!DrawingEnabled()) {
        return 1;
    }
    switch (modelMode_) {
    case ModeSplit:
        return DragSplit(h, v, z);
    case ModeFullFrame:
        return DragFullFrame(h, v, z);
    case ModeSphere:
        return DragSphere(h, v, z);
    case ModePanorama:
        return DragPanorama(h, v, z);
    default:
        return 1;
    }
}

int ViewNavigator::DragSplit(float h, float v, float z) {
    // In a flipped view the drag is mirrored, so the picture still follows the pointer.
    if (split_.upSign < 0.0f) {
        h = -h;
        v = -v;
    }
    split_.zoom = z;
    split_.xOffset += h * kSplitXFactor;
    split_.yOffset += v * kSplitYFactor;
    // At exactly 1x the offsets are cleared, so an unzoomed split view cannot be panned.
    if (z == 1.0f) {
        split_.xOffset = 0.0f;
        split_.yOffset = 0.0f;
    }
    // The camera is rebuilt with the aspect stored in the split state, not with aspect_.
    player::SplitCamera(split_, split_.aspect);
    return 1;
}

int ViewNavigator::DragFullFrame(float h, float v, float z) {
    if (fullFrame_.upSign < 0.0f) {
        h = -h;
        v = -v;
    }
    fullFrame_.zoom = z;
    fullFrame_.xOffset += h * kFullFrameFactor;
    fullFrame_.yOffset += v * kFullFrameFactor;
    // This is the same rule as the split view, except that both axes share one factor.
    if (z == 1.0f) {
        fullFrame_.xOffset = 0.0f;
        fullFrame_.yOffset = 0.0f;
    }
    player::FullFrameCamera(fullFrame_, fullFrame_.aspect);
    return 1;
}

int ViewNavigator::DragPanorama(float h, float v, float z) {
    if (panorama_.upSign < 0.0f) {
        h = -h;
        v = -v;
    }
    // Three equal steps, each wrapped by one plane width, so the strip
    // follows the pointer and scrolls without end.
    for (int step = 0; step < 3; ++step) {
        panorama_.zoom = z;
        panorama_.xOffset += h * kPanoramaFactor;
        panorama_.yOffset += v * kPanoramaFactor;
        // The horizontal offset wraps within [-kPanoramaPlaneWidth, 0]. Passing 0 jumps to the
        // left edge, and passing the left edge jumps back to 0.
        if (panorama_.xOffset > 0.0f) {
            panorama_.xOffset = -kPanoramaPlaneWidth;
        } else if (panorama_.xOffset < -kPanoramaPlaneWidth) {
            panorama_.xOffset = 0.0f;
        }
        // At 1x only the vertical offset is pinned; horizontal scrolling stays free.
        if (z == 1.0f) {
            panorama_.yOffset = 0.0f;
        }
    }
    player::PanoramaCamera(panorama_, panorama_.aspect);
    return 1;
}

int ViewNavigator::DragSphere(float h, float v, float z) {
    if (sphereUpSign_ < 0.0f) {
        h = -h;
        v = -v;
    }
    // The sphere keeps its own zoom, separate from the zooms of the other modes.
    sphereZoom_ = z;
    if (h == 0.0f && v != 0.0f) {
        // Straight up or down into the cap the view stops at the cap: the
        // deflection towards a free direction, right for a slanting drag,
        // would turn the view sideways under a hand that moves vertically.
        SphereOrientation a = sphereA_;
        SphereOrientation b = sphereB_;
        // The drag works on copies and commits them only when SphereDrag reports 1, so a refused
        // vertical drag leaves the orientation untouched.
        const int result = SphereDrag(a, b, testDirections_, h, v).result;
        if (result == 1) {
            sphereA_ = a;
            sphereB_ = b;
        }
        return result;
    }
    // Any other drag updates the orientation in place, whatever SphereDrag returns.
    return SphereDrag(sphereA_, sphereB_, testDirections_, h, v).result;
}

void ViewNavigator::EndDrag() {
    if (!DrawingEnabled()) {
        return;
    }
    if (modelMode_ == ModeSphere) {
        // Folding current into base makes the next drag start where this one ended.
        sphereA_.base = sphereA_.current;
    } else if (modelMode_ == ModePanorama) {
        player::PanoramaCamera(panorama_, panorama_.aspect);
    }
}

int ViewNavigator::ToggleFlip() {
    if (!DrawingEnabled()) {
        return 0;
    }
    // The result is 1 when the view was upright before the flip, judged by the split state alone.
    // All four up signs flip together.
    const bool wasUpright = split_.upSign > 0.0f;
    // A positive sign becomes -kUpSign; anything else, zero included, becomes kUpSign.
    auto flip = [](float& sign) { sign = sign > 0.0f ? -kUpSign : kUpSign; };
    flip(sphereUpSign_);
    flip(panorama_.upSign);
    flip(fullFrame_.upSign);
    flip(split_.upSign);
    return wasUpright ? 1 : 0;
}

void ViewNavigator::ResetView() {
    if (!DrawingEnabled()) {
        return;
    }
    // Only the sphere and panorama modes have a reset; in other modes this call does nothing. The
    // sphere zoom is left as it is.
    if (modelMode_ == ModeSphere) {
        sphereA_.base = Quaternion{};
        sphereA_.current = Quaternion{};
        sphereA_.matrix = IdentityMatrix4d();
        sphereB_ = sphereA_;
    } else if (modelMode_ == ModePanorama) {
        // Only the panorama's offsets return to 0; its zoom stays.
        panorama_.xOffset = 0.0f;
        panorama_.yOffset = 0.0f;
        player::PanoramaCamera(panorama_, panorama_.aspect);
    }
}

} // namespace player
